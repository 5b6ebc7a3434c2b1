// How answer bodies go out: whole, paced, or spoilt the way a misbehaviour
// says (cut short, reset, huge), and the answers every endpoint spoils alike.
#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <thread>

#include "internal.h"

namespace standin::internal {

namespace {

constexpr std::size_t kHugeSize = 50u * 1024 * 1024;

// Paced bodies go out a small run every tick; others in runs of this size
// at most, so that a stop never waits behind one long write.
constexpr std::chrono::milliseconds kPaceTick{50};
constexpr std::size_t kLargestRun = 64 * 1024;

// Huge answers all stream from one shared run of filler bytes.
const std::string& filler(char byte) {
  static const std::string xs(64 * 1024, 'x');
  static const std::string zeros(64 * 1024, '\0');
  return byte == 'x' ? xs : zeros;
}

// `head`, then filler up to `total`, then `tail`.
Source padded(std::string head, char fill, std::string tail, std::size_t total) {
  return [head = std::move(head), fill, tail = std::move(tail), total](std::size_t offset) {
    const std::size_t tail_start = total - tail.size();
    if (offset < head.size()) return std::string_view(head).substr(offset);
    if (offset < tail_start) return std::string_view(filler(fill)).substr(0, tail_start - offset);
    return std::string_view(tail).substr(offset - tail_start);
  };
}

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

// Promises no length and repeats the body's bytes until the client goes
// away or the stand-in stops.
void without_end(Body& body) {
  body.length.reset();
  body.source = [bytes = body.bytes](std::size_t offset) {
    return bytes->empty() ? std::string_view() : std::string_view(*bytes).substr(offset % bytes->size());
  };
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

namespace {

// Two seconds of a 440 Hz tone as 16-bit stereo PCM at 44.1 kHz in a WAV
// file, in which three MP3 frame headers happen to stand one frame length
// apart at the start: enough for a decoder that checks a frame or two to
// take the WAV for an MP3. (The tone never holds a byte pattern that reads
// as a frame header.)
std::string wav_with_false_frames() {
  constexpr std::uint32_t kRate = 44100;
  constexpr std::uint32_t kFrames = 2 * kRate;
  constexpr std::uint32_t kDataBytes = kFrames * 4;
  std::string wav;
  const auto put = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  put(36 + kDataBytes, 4);
  wav += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);  // channels
  put(kRate, 4);
  put(kRate * 4, 4);
  put(4, 2);
  put(16, 2);
  wav += "data";
  put(kDataBytes, 4);
  const std::size_t data_start = wav.size();
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    // Positive samples: no high byte is 0xFF, and no low byte 0xFF is
    // followed by one of 0xE0 or more.
    const auto sample =
        static_cast<std::uint32_t>(8000 + 7000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    put(sample, 2);
    put(sample, 2);
  }
  // MPEG 1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes a frame.
  constexpr std::size_t kFrameLength = 417;
  for (std::size_t frame = 0; frame < 3; ++frame)
    wav.replace(data_start + frame * kFrameLength, 4, "\xFF\xFB\x90\x00", 4);
  return wav;
}

}  // namespace

std::optional<Body> field_fault_mp3(Misbehaviour mode, const std::string& bytes) {
  const auto body_of = [](std::string content, const char* type) {
    return whole_body(std::make_shared<const std::string>(std::move(content)), type);
  };
  switch (mode) {
    case Misbehaviour::mp3_html_page:
      return body_of("<!DOCTYPE html><html><head><title>Kuwo</title></head><body>Not here</body></html>",
                     kHtml);
    case Misbehaviour::mp3_empty:
      return body_of("", kMp3);
    case Misbehaviour::mp3_wav: {
      static const std::string wav = wav_with_false_frames();
      return body_of(wav, kMp3);
    }
    case Misbehaviour::mp3_damaged: {
      std::string damaged = bytes;
      const std::size_t middle = damaged.size() / 2;
      for (std::size_t i = middle; i < std::min(damaged.size(), middle + kDamagedBytes); ++i) {
        damaged[i] = static_cast<char>(i * 7);  // no run of it is a frame header for long
      }
      return body_of(std::move(damaged), kMp3);
    }
    default:
      return std::nullopt;
  }
}

std::string etag_of(const std::string& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "\"%08x\"", fnv1a(bytes));
  return text;
}

bool answer_range_fault(Misbehaviour mode, const httplib::Request& req, httplib::Response& res,
                        const std::string& bytes) {
  if (mode == Misbehaviour::range_other_version) return answer_other_version_range(req, res, bytes);
  const bool range_fault = mode == Misbehaviour::range_redirect_with_content_range ||
                           mode == Misbehaviour::range_changed_file || mode == Misbehaviour::range_past_end ||
                           mode == Misbehaviour::range_html;
  if (!range_fault || req.ranges.size() != 1 || req.ranges[0].first < 0) return false;
  const auto from = static_cast<std::size_t>(req.ranges[0].first);
  // The answer is made here, not by httplib from the ranges it parsed.
  const_cast<httplib::Request&>(req).ranges.clear();
  const auto content_range = [](std::size_t first, std::size_t total) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(total - 1) + "/" + std::to_string(total);
  };
  const auto partial = [&res](std::string body, const char* type) {
    res.status = 206;
    res.set_content(std::move(body), type);
  };
  if (from >= bytes.size()) {
    res.status = 416;
    return true;
  }
  res.set_header("ETag", etag_of(bytes));
  switch (mode) {
    case Misbehaviour::range_redirect_with_content_range:
      if (req.has_param("moved")) {
        partial(bytes, kMp3);  // from the first byte, saying nothing of it
      } else {
        res.set_redirect(req.path + "?moved=1", 302);
        res.set_header("Content-Range", content_range(from, bytes.size()));
      }
      break;
    case Misbehaviour::range_changed_file: {
      const std::string other = bytes.substr(bytes.size() / 4);
      res.headers.erase("ETag");
      res.set_header("ETag", etag_of(other));
      if (from >= other.size()) {
        res.status = 416;
        break;
      }
      res.set_header("Content-Range", content_range(from, other.size()));
      partial(other.substr(from), kMp3);
      break;
    }
    case Misbehaviour::range_past_end:
      res.set_header("Content-Range", content_range(from, bytes.size()));
      partial(bytes.substr(from) + bytes.substr(0, kPastEndBytes), kMp3);
      break;
    case Misbehaviour::range_html: {
      const std::string page =
          "<!DOCTYPE html><html><head><title>Kuwo</title></head><body><p>Not here</p></body></html>\n";
      std::string body;
      while (body.size() < bytes.size() - from) body += page;
      body.resize(bytes.size() - from);
      res.set_header("Content-Range", content_range(from, bytes.size()));
      partial(std::move(body), kHtml);
      break;
    }
    default:
      break;
  }
  return true;
}

void spoil(Body& body, Misbehaviour mode, Endpoint endpoint) {
  const std::size_t half = body.length.value_or(0) / 2;
  switch (mode) {
    case Misbehaviour::body_cut_short:
      body.cut_at = half;
      break;
    case Misbehaviour::connection_reset:
      body.cut_at = half;
      body.reset = true;
      break;
    case Misbehaviour::mp3_cut_short:
      if (endpoint == Endpoint::mp3) body.cut_at = half;
      break;
    case Misbehaviour::mp3_endless:
      if (endpoint == Endpoint::mp3) without_end(body);
      break;
    case Misbehaviour::mp3_drip:
      if (endpoint == Endpoint::mp3) {
        without_end(body);
        body.chunked = true;
        body.bytes_per_second = kDripBytesPerSecond;
      }
      break;
    // Faults met in the field.
    case Misbehaviour::overlong_body:
      body.excess = kOverlongExcess;
      break;
    default:
      break;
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
    case Misbehaviour::refused_json:
      if (mp3) return false;
      res.set_content(kRefusedJson, kJson);
      return true;
    case Misbehaviour::refused_text:
      if (mp3) return false;
      res.status = 403;
      res.set_content(refused_text(), kText);
      return true;
    case Misbehaviour::huge_answer: {
      // Well-formed JSON for search and look-up: one long string member.
      Body body;
      body.type = mp3 ? kMp3 : kJson;
      body.length = kHugeSize;
      body.source = mp3 ? padded("", '\0', "", kHugeSize)
                        : padded(R"({"code":200,"filler":")", 'x', R"("})", kHugeSize);
      send(req, res, std::move(body));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace standin::internal

namespace standin {

std::string refused_text() {
  // Longer than any line the player shows, so that tests see it cut.
  const std::string reason =
      " Requests from this address are refused: it is on the deny list of this service until an "
      "administrator takes it off.";
  std::string text = "IPDeny";
  while (text.size() < kRefusedTextLength) text += reason;
  text.resize(kRefusedTextLength);
  return text;
}

}  // namespace standin
