// RawCapture: a bare listener that keeps each request head byte for byte.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "standin.h"

namespace standin {

// Listens on a loopback port that the kernel picks and answers each complete request head with one
// fixed status and body, keeping the head exactly as it arrived. The constructor binds and listens
// before it starts the single thread, which accepts and serves clients one after another. That
// thread adds to the heads under the mutex; status, body and port are set before it starts and
// only read afterwards. The destructor writes a byte to the wake pipe, which ends the polls, and
// joins the thread before it closes the descriptors.
struct RawCapture::Impl {
  int status = 200;
  std::string body;
  int listener = -1;
  int wake[2] = {-1, -1};  // written to on shutdown, polled with everything
  int port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  std::vector<std::string> heads;

  // Waits until `fd` is readable; false when shutting down or timed out.
  bool readable(int fd, int timeout_ms) const {
    // The wake byte is never read, so once written it makes each later call return false as well.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      int ready = ::poll(fds, 2, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      return (fds[1].revents & POLLIN) == 0;
    }
  }

  void serve(int client) {
    std::string head;
    char buffer[4096];
    std::size_t end = std::string::npos;
    // A head may arrive in pieces, so the whole of it is searched after each read. The five
    // seconds apply to each wait, not to the head as a whole.
    while (end == std::string::npos && head.size() < 1 << 20) {
      if (!readable(client, 5000)) return;
      ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<std::size_t>(got));
      end = head.find("\r\n\r\n");
    }
    if (end == std::string::npos) return;
    // Keeps the blank line and drops body bytes that came with it: for "GET /
    // HTTP/1.1\r\n\r\nabc", end is 14 and 18 bytes stay.
    head.resize(end + 4);
    {
      std::lock_guard lock(mutex);
      // Stored before the answer goes out, so a client that has its answer finds its head in
      // request_heads().
      heads.push_back(head);
    }

    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) +
        " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < answer.size()) {
      // Without MSG_NOSIGNAL, a client that has gone would raise SIGPIPE and end the process.
      ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    // Let the client see the end of the answer before closing; closing with
    // unread request bytes would reset the connection and lose the answer.
    ::shutdown(client, SHUT_WR);
    while (readable(client, 200) && ::recv(client, buffer, sizeof(buffer), 0) > 0) {
    }
  }

  void run() {
    // With no timeout, an idle listener waits here until the wake byte comes.
    while (readable(listener, -1)) {
      int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      serve(client);
      ::close(client);
    }
  }
};

RawCapture::RawCapture(int status, std::string body) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.status = status;
  impl.body = std::move(body);

  if (::pipe2(impl.wake, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  impl.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (impl.listener < 0 ||
      ::bind(impl.listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(impl.listener, 16) != 0 ||
      ::getsockname(impl.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Copied before the close calls, which may overwrite errno.
    const std::string why = std::strerror(errno);
    if (impl.listener >= 0) ::close(impl.listener);
    ::close(impl.wake[0]);
    ::close(impl.wake[1]);
    throw std::runtime_error("127.0.0.1: cannot listen: " + why);
  }
  // Port 0 left the choice to the kernel; getsockname has put the chosen port into the address.
  impl.port = ntohs(address.sin_port);
  impl.thread = std::thread([&impl] { impl.run(); });
}

RawCapture::~RawCapture() {
  const char byte = 0;
  while (::write(impl_->wake[1], &byte, 1) < 0 && errno == EINTR) {
  }
  impl_->thread.join();
  ::close(impl_->listener);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

int RawCapture::port() const { return impl_->port; }

std::string RawCapture::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::vector<std::string> RawCapture::request_heads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->heads;
}

}  // namespace standin
