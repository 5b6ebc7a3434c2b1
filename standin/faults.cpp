// How answer bodies go out: whole, or spoilt the way a misbehaviour says
// (cut short, reset, huge), and the answers every endpoint spoils alike.
#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "internal.h"

namespace standin::internal {

namespace {

constexpr std::size_t kHugeSize = 50u * 1024 * 1024;

// Huge answers all stream from one shared run of filler bytes.
const std::string& filler(char byte) {
  static const std::string xs(64 * 1024, 'x');
  static const std::string zeros(64 * 1024, '\0');
  return byte == 'x' ? xs : zeros;
}

// Writes at most `length` bytes of `head`, then filler up to `total`, then
// `tail`, starting at `offset`.
bool write_padded(const std::string& head, char fill, const std::string& tail, std::size_t total,
                  std::size_t offset, std::size_t length, httplib::DataSink& sink) {
  const std::size_t tail_start = total - tail.size();
  if (offset < head.size()) {
    return sink.write(head.data() + offset, std::min(length, head.size() - offset));
  }
  if (offset < tail_start) {
    const std::string& run = filler(fill);
    return sink.write(run.data(), std::min({length, run.size(), tail_start - offset}));
  }
  return sink.write(tail.data() + (offset - tail_start), std::min(length, total - offset));
}

// httplib hands handlers no socket, so find the one whose ends match the
// request's. -1 when there is none.
int connection_socket(const httplib::Request& req) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* entry = ::readdir(dir)) {
    if (!all_digits(entry->d_name)) continue;
    const int fd = std::atoi(entry->d_name);
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_length = sizeof(local);
    socklen_t peer_length = sizeof(peer);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0 &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0 &&
        local.sin_family == AF_INET && peer.sin_family == AF_INET &&
        local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(local.sin_port) == req.local_port &&
        ntohs(peer.sin_port) == req.remote_port) {
      found = fd;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Resets the connection once the client has had what was sent so far.
// httplib shuts a socket down before closing it, so a zero linger at close
// would follow a clean end the client has already seen; connect(AF_UNSPEC)
// makes Linux send the RST at once and leaves the descriptor to httplib.
void reset_connection(int sock) {
  for (int i = 0; i < 40; ++i) {
    int unacknowledged = 0;
    if (::ioctl(sock, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sockaddr no_address{};
  no_address.sa_family = AF_UNSPEC;
  ::connect(sock, &no_address, sizeof(no_address));
}

}  // namespace

bool Sender::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  if (duration.count() > 0) changed_.wait_for(lock, duration, [&] { return stopping_; });
  return !stopping_;
}

bool Sender::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Sender::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int sock : streaming_) ::shutdown(sock, SHUT_RDWR);
  }
  changed_.notify_all();
}

void Sender::wait_until_stopped() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_; });
}

// Serves `size` bytes from `provider`, which also gets the socket. stop()
// shuts that socket down, or a client that stopped reading would hold
// teardown for httplib's write timeout.
void Sender::stream(const httplib::Request& req, httplib::Response& res, std::size_t size, const char* type,
                    Provider provider) {
  const int sock = connection_socket(req);
  {
    std::lock_guard lock(mutex_);
    if (sock >= 0) streaming_.insert(sock);
  }
  res.set_content_provider(
      size, type,
      [this, sock, provider = std::move(provider)](std::size_t offset, std::size_t length,
                                                   httplib::DataSink& sink) {
        if (stopping()) return false;
        return provider(offset, length, sink, sock);
      },
      [this, sock](bool) {
        std::lock_guard lock(mutex_);
        streaming_.erase(sock);
      });
}

void Sender::deliver(const httplib::Request& req, httplib::Response& res, Misbehaviour mode,
                     std::shared_ptr<const std::string> data, const char* type,
                     std::function<void()> finished) {
  const std::size_t half = data->size() / 2;
  if (mode == Misbehaviour::body_cut_short || mode == Misbehaviour::connection_reset) {
    // Promise every byte, send half, then give up: httplib closes the
    // connection when the provider fails.
    const bool reset = mode == Misbehaviour::connection_reset;
    stream(req, res, data->size(), type,
           [data, half, reset](std::size_t offset, std::size_t, httplib::DataSink& sink, int sock) {
             if (offset < half) {
               sink.write(data->data() + offset, half - offset);
             }
             if (reset && sock >= 0) reset_connection(sock);
             return false;
           });
  } else if (finished) {
    stream(req, res, data->size(), type,
           [data, finished](std::size_t offset, std::size_t length, httplib::DataSink& sink, int) {
             if (!sink.write(data->data() + offset, length)) return false;
             if (offset + length == data->size()) finished();
             return true;
           });
  } else {
    res.set_content(*data, type);
  }
}

bool Sender::answer_alike(Misbehaviour mode, Endpoint endpoint, const httplib::Request& req,
                          httplib::Response& res) {
  const bool mp3 = endpoint == Endpoint::mp3;
  switch (mode) {
    case Misbehaviour::http_404:
      res.status = 404;
      res.set_content("<html><body><h1>404 Not Found</h1></body></html>", kHtml);
      return true;
    case Misbehaviour::http_500:
      res.status = 500;
      res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", kHtml);
      return true;
    case Misbehaviour::redirect_to_file:
      res.set_redirect("file:///etc/passwd", 302);
      return true;
    case Misbehaviour::not_json:
      if (mp3) return false;
      res.set_content("<html><body>502 Bad Gateway</body></html>", kHtml);
      return true;
    case Misbehaviour::huge_answer: {
      // Well-formed JSON for search and look-up: one long string member.
      const std::string head = mp3 ? "" : R"({"code":200,"filler":")";
      const std::string tail = mp3 ? "" : R"("})";
      const char fill = mp3 ? '\0' : 'x';
      stream(req, res, kHugeSize, mp3 ? kMp3 : kJson,
             [head, tail, fill](std::size_t offset, std::size_t length, httplib::DataSink& sink, int) {
               return write_padded(head, fill, tail, kHugeSize, offset, length, sink);
             });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace standin::internal
