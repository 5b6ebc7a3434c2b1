#include "app/wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "app/process.h"
#include "app/task_thread.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace velmo {

namespace {

// The events that start something a user does: a press, a key, a wheel turn,
// a context menu, a drop. What ends a gesture begun before the wait (a
// release) and mere pointer moves go through, so that no widget is left
// thinking a button is still held.
bool starts_user_action(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

// Drops the user's actions on every window while it lives. A local event loop
// with QEventLoop::ExcludeUserInputEvents would only hold them back until the
// handler has finished, and on X11 it holds back the window manager's close
// request as well (WM_DELETE_WINDOW counts as user input there): the window
// could not be closed during a wait.
class UserActionsDropped : public QObject {
 public:
  UserActionsDropped() { QCoreApplication::instance()->installEventFilter(this); }
  ~UserActionsDropped() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override { return starts_user_action(event->type()); }
};

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class BusyFlag {
 public:
  explicit BusyFlag(AppState& state) : state_(state) { state_.busy = true; }
  ~BusyFlag() { state_.busy = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  AppState& state_;
};

// A helper thread's one message to the GUI thread: "done". On Unix the
// helper writes a byte into a pipe that the GUI thread's event loop watches,
// and touches nothing of Qt: ThreadSanitizer follows a hand-over through a
// pipe, not one through Qt's own cross-thread calls (Qt is not built for
// it). A message sent before the event loop runs waits in the pipe.
class HelperDone {
 public:
  // On the GUI thread. `on_done` runs there, from its event loop, once
  // notify() has been called. Throws std::system_error.
  explicit HelperDone(std::function<void()> on_done);
  ~HelperDone();
  HelperDone(const HelperDone&) = delete;
  HelperDone& operator=(const HelperDone&) = delete;

  void notify();  // from any thread, once

 private:
  std::function<void()> on_done_;
#ifdef _WIN32
  QObject receiver_;
#else
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> watch_;
#endif
};

#ifdef _WIN32

HelperDone::HelperDone(std::function<void()> on_done) : on_done_(std::move(on_done)) {}

HelperDone::~HelperDone() = default;

void HelperDone::notify() { QMetaObject::invokeMethod(&receiver_, on_done_, Qt::QueuedConnection); }

#else

HelperDone::HelperDone(std::function<void()> on_done) : on_done_(std::move(on_done)) {
  if (pipe2(pipe_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "no pipe");
  watch_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(watch_.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    const ssize_t got = read(pipe_[0], &byte, 1);
    static_cast<void>(got);  // one byte or none: the news is that the pipe woke the loop
    watch_->setEnabled(false);
    on_done_();
  });
}

HelperDone::~HelperDone() {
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

// The thread that runs what handlers wait for: one, made with the first wait
// and kept.
TaskThread& helper() {
  static TaskThread* instance = new TaskThread("handler-wait");  // not "bf": it is no playback worker
  return *instance;
}

}  // namespace

void run_and_wait(AppState& state, std::function<void()> task) {
  const BusyFlag busy(state);
  const BusyCursor cursor;
  const UserActionsDropped dropped;
  QEventLoop loop;
  bool ended = false;  // the helper's news has reached the GUI thread
  HelperDone done([&loop, &ended] {
    ended = true;
    loop.quit();
  });
  // The task is destroyed on the helper before the news goes out: nothing
  // of it is left running once the wait is over.
  helper().run([task = std::move(task), &done]() mutable {
    task();
    task = nullptr;
    done.notify();
  });
  const int status = loop.exec();
  if (!ended) {
    // Only a request to quit the application ends every event loop early:
    // the window was closed. The helper is abandoned with the process, as
    // run_player abandons playback workers. -1: the quit came before the loop.
    end_process(status < 0 ? 0 : status);
  }
}

}  // namespace velmo
