#include "app/core/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "net/partial_file.h"

#ifdef _WIN32
#include <windows.h>

#include "app/core/parent_console.h"
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace velmo {

namespace {

// What every ending does before the process goes: no partial file left,
// every line out.
void leave_nothing_behind() {
  net::remove_unfinished_partial_files();
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef _WIN32
  give_back_console();
#endif
}

}  // namespace

#ifdef _WIN32

namespace {

// Windows calls this on a thread of its own for Ctrl+C, Ctrl+Break, the
// console window closing, the user logging off or the system shutting down.
BOOL WINAPI end_on_console_event(DWORD event) {
  leave_nothing_behind();
  // The exit status a console program has when Ctrl+C ends it.
  std::_Exit(event == CTRL_C_EVENT ? static_cast<int>(STATUS_CONTROL_C_EXIT) : 128 + static_cast<int>(event));
}

}  // namespace

void open_standard_descriptors() {
  // A program of the window subsystem has no standard handles of its own.
  // Started from a console, its lines go to that console; started from a
  // shortcut, to NUL, as they would to /dev/null. Handles the starter gave it
  // (a file or a pipe) stay as they are. Input never comes from the console:
  // the shell it was started from reads that.
  const struct {
    DWORD handle;
    std::FILE* stream;
    const char* mode;
  } standard[] = {
      {STD_INPUT_HANDLE, stdin, "r"}, {STD_OUTPUT_HANDLE, stdout, "w"}, {STD_ERROR_HANDLE, stderr, "w"}};
  std::optional<bool> attached;
  for (const auto& each : standard) {
    const HANDLE handle = GetStdHandle(each.handle);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    if (each.stream != stdin && !attached) attached = attach_to_parent_console();
    std::freopen(each.stream != stdin && *attached ? "CONOUT$" : "NUL", each.mode, each.stream);
  }
}

// Windows has no SIGPIPE: a write to a closed pipe fails by itself.
void settle_signal_dispositions() { _putenv_s("SDL_NO_SIGNAL_HANDLERS", "1"); }

void end_on_termination_signals() { SetConsoleCtrlHandler(end_on_console_event, TRUE); }

#else

namespace {

sigset_t termination_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  return signals;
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

#endif

void end_process(int status) {
  leave_nothing_behind();
  std::_Exit(status);
}

}  // namespace velmo
