// How answer bodies go out: whole or paced, in runs a stop never waits
// behind, cut short or reset where a body says so; and the connections the
// stand-in accepted, found to be reset or shut down.
#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "internal.h"

namespace standin::internal {

namespace {

// Paced bodies go out a small run every tick; others in runs of this size
// at most, so that a stop never waits behind one long write.
constexpr std::chrono::milliseconds kPaceTick{50};
constexpr std::size_t kLargestRun = 64 * 1024;

// Calls `visit` with each connected IPv4 socket of this process whose own end
// is on 127.0.0.1, until it returns true. httplib hands handlers no socket,
// so this is how one is found. (The listening socket has no peer.)
void for_each_loopback_connection(
    const std::function<bool(int, const sockaddr_in&, const sockaddr_in&)>& visit) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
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
        local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && visit(fd, local, peer)) {
      break;
    }
  }
  ::closedir(dir);
}

// The socket of a request's connection; -1 when there is none.
int connection_socket(const httplib::Request& req) {
  int found = -1;
  for_each_loopback_connection([&](int fd, const sockaddr_in& local, const sockaddr_in& peer) {
    if (ntohs(local.sin_port) != req.local_port || ntohs(peer.sin_port) != req.remote_port) return false;
    found = fd;
    return true;
  });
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

void shut_down_connections(int port) {
  for_each_loopback_connection([port](int fd, const sockaddr_in& local, const sockaddr_in&) {
    if (ntohs(local.sin_port) == port) ::shutdown(fd, SHUT_RDWR);
    return false;
  });
}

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

struct Sender::Progress {
  std::optional<std::chrono::steady_clock::time_point> start;
  std::size_t sent = 0;
};

bool Sender::pause_until(std::chrono::steady_clock::time_point due) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, due, [&] { return stopping_; });
  return !stopping_;
}

void Sender::send(const httplib::Request& req, httplib::Response& res, Body body) {
  const bool plain = body.bytes && body.length && body.bytes_per_second == 0 &&
                     body.cut_at == std::string::npos && body.cut_after == std::string::npos &&
                     !body.finished && body.excess.empty();
  if (plain) {
    res.set_content(*body.bytes, body.type);
    return;
  }
  // stop() shuts this socket down, or a client that stopped reading would
  // hold teardown for httplib's write timeout.
  const int sock = connection_socket(req);
  {
    std::lock_guard lock(mutex_);
    if (sock >= 0) streaming_.insert(sock);
    if (sock >= 0 && stopping_) ::shutdown(sock, SHUT_RDWR);  // came in as the stand-in stopped
  }
  auto release = [this, sock](bool) {
    std::lock_guard lock(mutex_);
    streaming_.erase(sock);
  };
  auto shared = std::make_shared<const Body>(std::move(body));
  auto progress = std::make_shared<Progress>();
  if (shared->length) {
    res.set_content_provider(
        *shared->length, shared->type,
        [this, sock, shared, progress](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return send_some(*shared, *progress, offset, length, sink, sock);
        },
        release);
    return;
  }
  auto provider = [this, sock, shared, progress](std::size_t offset, httplib::DataSink& sink) {
    return send_some(*shared, *progress, offset, std::string::npos, sink, sock);
  };
  if (shared->chunked) {
    res.set_chunked_content_provider(shared->type, provider, release);
  } else {
    // Only closing the connection ends such a body.
    res.set_header("Connection", "close");
    res.set_content_provider(shared->type, provider, release);
  }
}

bool Sender::send_some(const Body& body, Progress& progress, std::size_t offset, std::size_t length,
                       httplib::DataSink& sink, int sock) {
  if (!progress.start) progress.start = std::chrono::steady_clock::now();
  if (offset >= body.cut_at || progress.sent >= body.cut_after) {
    // httplib closes the connection when the provider gives up.
    if (body.reset && sock >= 0) reset_connection(sock);
    return false;
  }
  std::size_t most = std::min({length, body.cut_at - offset, body.cut_after - progress.sent, kLargestRun});
  if (body.bytes_per_second > 0) {
    // Each run leaves when the average rate since the first one allows it.
    most = std::min(most, std::max<std::size_t>(1, body.bytes_per_second * kPaceTick.count() / 1000));
    const auto due =
        *progress.start + std::chrono::microseconds(progress.sent * 1'000'000 / body.bytes_per_second);
    if (!pause_until(due)) return false;
  } else if (stopping()) {
    return false;
  }
  const std::string_view run = body.source(offset).substr(0, most);
  if (run.empty() || !sink.write(run.data(), run.size())) return false;
  progress.sent += run.size();
  if (body.finished && body.length && offset + run.size() == *body.length) body.finished();
  if (!body.excess.empty() && body.length && offset + run.size() == *body.length) send_excess(body, sink);
  return true;
}

void Sender::send_excess(const Body& body, httplib::DataSink& sink) {
  // Later than the promised bytes, so that the client has taken its answer
  // and the excess waits on the kept-alive connection for its next request.
  if (pause(std::chrono::milliseconds(50))) sink.write(body.excess.data(), body.excess.size());
}

Body whole_body(std::shared_ptr<const std::string> bytes, const char* type) {
  Body body;
  body.type = type;
  body.length = bytes->size();
  body.source = [bytes](std::size_t offset) { return std::string_view(*bytes).substr(offset); };
  body.bytes = std::move(bytes);
  return body;
}

}  // namespace standin::internal
