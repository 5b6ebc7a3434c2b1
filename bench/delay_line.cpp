// delay_line: joins two network namespaces by a TUN device in each and hands
// every IP packet that leaves one to the other after a fixed delay, the
// propagation time of a long link. This kernel has no netem; the rate is left
// to a tbf qdisc on each device.
//   delay_line NAMESPACE_A NAMESPACE_B ONE_WAY_MICROSECONDS [DEVICE]
// Creates DEVICE (default vlink0) in /run/netns/NAMESPACE_A and _B, prints
// "ready" and forwards until SIGINT or SIGTERM. The devices are not
// persistent: they vanish with the process, however it ends.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "delay_line: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// Setting up a TUN device makes it in the caller's network namespace, so the
// process steps into the namespace for that and back out.
int open_tun_in(const std::string& netns, const std::string& device) {
  const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  if (home < 0 || target < 0) fail("network namespace " + netns);
  if (setns(target, CLONE_NEWNET) != 0) fail("entering " + netns);
  const int tun = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (tun < 0) fail("/dev/net/tun");
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::snprintf(request.ifr_name, IFNAMSIZ, "%s", device.c_str());
  if (ioctl(tun, TUNSETIFF, &request) != 0) fail("creating " + device + " in " + netns);
  if (setns(home, CLONE_NEWNET) != 0) fail("leaving " + netns);
  close(home);
  close(target);
  return tun;
}

struct HeldPacket {
  Clock::time_point due;
  std::vector<unsigned char> bytes;
};

// One direction of the link. Every packet waits the same time, so the
// queue stays in order of its due times.
struct Direction {
  int from;
  int to;
  std::deque<HeldPacket> held;

  void take_arrivals(Clock::duration delay) {
    unsigned char buffer[65536];
    for (;;) {
      const ssize_t size = read(from, buffer, sizeof buffer);
      if (size < 0 && errno == EAGAIN) return;
      if (size < 0) fail("reading a packet");
      held.push_back({Clock::now() + delay, {buffer, buffer + size}});
    }
  }

  void send_due(Clock::time_point now) {
    while (!held.empty() && held.front().due <= now) {
      // A packet the other side refuses is a packet lost on the way.
      (void)!write(to, held.front().bytes.data(), held.front().bytes.size());
      held.pop_front();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: delay_line NAMESPACE_A NAMESPACE_B ONE_WAY_MICROSECONDS [DEVICE]\n");
    return 2;
  }
  const Clock::duration delay = std::chrono::microseconds(std::atol(argv[3]));
  const std::string device = argc > 4 ? argv[4] : "vlink0";

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  const int stop = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (stop < 0) fail("signalfd");

  // Packets must leave on time even when compilers keep both cores busy.
  sched_param priority{};
  priority.sched_priority = 10;
  if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
    std::fprintf(stderr, "delay_line: no real-time priority, packets may leave late: %s\n",
                 std::strerror(errno));
  }

  const int a = open_tun_in(argv[1], device);
  const int b = open_tun_in(argv[2], device);
  Direction a_to_b{a, b, {}};
  Direction b_to_a{b, a, {}};
  std::printf("ready\n");
  std::fflush(stdout);

  for (;;) {
    timespec wait{};
    timespec* timeout = nullptr;
    Clock::time_point next = Clock::time_point::max();
    if (!a_to_b.held.empty()) next = a_to_b.held.front().due;
    if (!b_to_a.held.empty()) next = std::min(next, b_to_a.held.front().due);
    if (next != Clock::time_point::max()) {
      const auto left = std::max(Clock::duration::zero(), next - Clock::now());
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      wait.tv_sec = nanoseconds / 1000000000;
      wait.tv_nsec = nanoseconds % 1000000000;
      timeout = &wait;
    }
    pollfd watched[] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {stop, POLLIN, 0}};
    if (ppoll(watched, 3, timeout, nullptr) < 0 && errno != EINTR) fail("ppoll");
    if (watched[2].revents != 0) return 0;
    if (watched[0].revents & POLLIN) a_to_b.take_arrivals(delay);
    if (watched[1].revents & POLLIN) b_to_a.take_arrivals(delay);
    const Clock::time_point now = Clock::now();
    a_to_b.send_due(now);
    b_to_a.send_due(now);
  }
}
