#include "app/core/wait.h"

#include "app/core/way_out.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <functional>
#include <memory>

#include "app/core/gui_thread.h"
#include "app/core/process.h"
#include "app/core/task_thread.h"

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
  // The task is destroyed on the helper before the news goes out: nothing
  // of it is left running once the wait is over. The news reaches this
  // loop, or a nested one (a box), from the GUI thread's event loop.
  helper().run([task = std::move(task), &loop, &ended]() mutable {
    task();
    task = nullptr;
    post_to_gui_thread([&loop, &ended] {
      ended = true;
      loop.quit();
    });
  });
  const int status = loop.exec();
  if (!ended) {
    // Only a request to quit the application ends every event loop early:
    // the window was closed. The helper is abandoned with the process, as
    // run_player abandons playback workers. -1: the quit came before the loop.
    take_way_out(state);
    end_process(status < 0 ? 0 : status);
  }
}

}  // namespace velmo
