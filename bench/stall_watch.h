// How long the GUI thread stays frozen while a handler's work is under way:
// a timer fires every 5 ms on that thread, and the longest gap between its
// firings, from the start of the work until the work is seen done, is the
// longest time the window could not repaint or take input.
#pragma once

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }

  // Runs `start` (which may block the thread or hand the work elsewhere),
  // then asks `done` at every firing; once it says yes, `report` gets the
  // longest gap in milliseconds.
  void measure(const std::function<void()>& start, std::function<bool()> done,
               std::function<void(double)> report) {
    done_ = std::move(done);
    report_ = std::move(report);
    longest_ = Clock::duration::zero();
    last_ = Clock::now();
    active_ = true;
    start();
  }

 private:
  void tick() {
    if (!active_) return;
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    if (!done_()) return;
    active_ = false;
    // The report may start the next measurement, which replaces report_.
    const auto report = std::move(report_);
    report(std::chrono::duration<double, std::milli>(longest_).count());
  }

  QTimer timer_;
  bool active_ = false;
  Clock::time_point last_;
  Clock::duration longest_{};
  std::function<bool()> done_;
  std::function<void(double)> report_;
};
