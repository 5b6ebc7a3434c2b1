// Watches the GUI thread while an action runs: a timer due every 10 ms asks
// the window to repaint, and the watch records the longest stretch in which
// the event loop did not run it, how often the window painted and whether
// the busy cursor showed each time.
#pragma once

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>

namespace velmo::testing_support {

struct LoopWatch {
  std::chrono::milliseconds took{0};
  std::chrono::milliseconds longest_gap{0};  // with no timer firing
  int ticks = 0;
  int paints = 0;
  bool busy_cursor_at_every_tick = true;
};

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

inline LoopWatch watch_loop_during(QWidget* window, const std::function<void()>& action) {
  using Clock = std::chrono::steady_clock;
  LoopWatch watch;
  PaintCounter painted;
  window->installEventFilter(&painted);
  const auto started = Clock::now();
  auto last = started;
  const auto note_gap = [&watch, &last] {
    const auto now = Clock::now();
    watch.longest_gap =
        std::max(watch.longest_gap, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
    last = now;
  };
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    note_gap();
    ++watch.ticks;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr || cursor->shape() != Qt::BusyCursor) watch.busy_cursor_at_every_tick = false;
    window->update();
  });
  tick.start(10);
  action();
  note_gap();
  tick.stop();
  watch.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  window->removeEventFilter(&painted);
  watch.paints = painted.paints;
  return watch;
}

}  // namespace velmo::testing_support
