#include "app/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "net/partial_file.h"

namespace velmo {

namespace {

sigset_t termination_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

// What every ending does before the process goes: no partial file left,
// every line out.
void leave_nothing_behind() {
  net::remove_unfinished_partial_files();
  std::fflush(stdout);
  std::fflush(stderr);
}

[[noreturn]] void end_as_signalled(int signal) {
  leave_nothing_behind();
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace

void open_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this very one.
    ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  }
}

void settle_signal_dispositions() {
  ::signal(SIGPIPE, SIG_IGN);
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
}

void end_on_termination_signals() {
  const sigset_t signals = termination_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    end_as_signalled(signal);
  }).detach();
}

void end_process(int status) {
  leave_nothing_behind();
  std::_Exit(status);
}

}  // namespace velmo
