// What a probe does in the real player as a user would, and waiting inside
// its event loop: shared by the player probe and the benchmark probe.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/choice/playback_handlers.h"
#include "app/core/app_state.h"
#include "app/core/handler_guard.h"
#include "app/search/search.h"

namespace velmo::testing_support {

// Types `keyword` and searches, as the search button does.
inline void search_for(AppState& state, const QString& keyword) {
  state.widgets.entry->setText(keyword);
  run(state);
}

// Selects row 0 and plays it, as a double-click does.
inline void double_click_row_0(AppState& state) {
  state.widgets.text->setCurrentRow(0);
  enter(state, [&state] { click_1(state); });  // as a double-click enters
}

// Runs `then` once `done` holds, asking every `interval` while the event
// loop goes on: a probe must not block the window it drives.
inline void once(std::function<bool()> done, std::function<void()> then, std::chrono::milliseconds interval) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, done = std::move(done), then = std::move(then)] {
    if (!done()) return;
    // Stopped first: `then` may wait in an event loop of its own, where
    // the timer would fire again.
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start(interval);
}

}  // namespace velmo::testing_support
