/*
 * Carries one "done" from a helper thread to the GUI thread's event loop: on Windows as a queued
 * call, elsewhere as a byte through a pipe watched by a socket notifier.
 */
#include "app/helper_done.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace velmo {

#ifdef _WIN32

HelperDone::HelperDone(std::function<void()> on_done) : on_done_(std::move(on_done)) {}

HelperDone::~HelperDone() = default;

// The queued call runs on the thread receiver_ belongs to, the one that built this object,
// whichever thread calls notify.
void HelperDone::notify() { QMetaObject::invokeMethod(&receiver_, on_done_, Qt::QueuedConnection); }

#else

HelperDone::HelperDone(std::function<void()> on_done) : on_done_(std::move(on_done)) {
  if (pipe2(pipe_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "no pipe");
  watch_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(watch_.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    const ssize_t got = read(pipe_[0], &byte, 1);
    static_cast<void>(got);  // one byte or none: the news is that the pipe woke the loop
    // Disabled before the callback, so that a nested event loop inside on_done_ cannot start it a
    // second time.
    watch_->setEnabled(false);
    on_done_();
  });
}

HelperDone::~HelperDone() {
  // The notifier goes first, while the descriptor it watches is still open.
  watch_.reset();
  close(pipe_[0]);
  close(pipe_[1]);
}

void HelperDone::notify() {
  const char byte = 1;
  while (write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

#endif

}  // namespace velmo
