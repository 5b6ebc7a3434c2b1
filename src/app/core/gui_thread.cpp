#include "app/core/gui_thread.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmo {

namespace {

#ifdef _WIN32

// Windows has no pipe for QSocketNotifier to watch; Qt's queued call it is.
class Mailbox {
 public:
  void post(std::function<void()> news) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(news), Qt::QueuedConnection);
  }
};

#else

// A queue under a mutex, and a pipe whose bytes wake the GUI thread's event
// loop. Both ends never block: a full pipe already holds a wake-up.
class Mailbox {
 public:
  Mailbox() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      throw std::system_error(errno, std::generic_category(), "no pipe for the GUI thread's news");
    }
    auto* watch = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(watch, &QSocketNotifier::activated, watch, [this] { deliver(); });
  }

  void post(std::function<void()> news) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(news));
    }
    const char byte = 1;
    while (write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  // On the GUI thread. News may post more, or run an event loop of its own
  // that delivers again: what runs here has left the queue first.
  void deliver() {
    char bytes[256];
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    std::vector<std::function<void()> > arrived;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(waiting_);
    }
    for (auto& news : arrived) news();
  }

  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<std::function<void()> > waiting_;
};

#endif

std::atomic<Mailbox*> mailbox{nullptr};  // set once on the GUI thread, before any post
std::once_flag mailbox_opened;

}  // namespace

void open_gui_thread_mailbox() {
  // Never destroyed: a worker may post while the process ends.
  std::call_once(mailbox_opened, [] { mailbox.store(new Mailbox, std::memory_order_release); });
}

void post_to_gui_thread(std::function<void()> news) {
  Mailbox* const opened = mailbox.load(std::memory_order_acquire);
  if (opened == nullptr) throw std::logic_error("news posted before the GUI thread's mailbox was opened");
  opened->post(std::move(news));
}

}  // namespace velmo
