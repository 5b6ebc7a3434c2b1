// The real player, driven from inside: as soon as it is shown it searches
// for 周杰伦 and plays row 0, as a double-click does. After every command,
// its own or one that came from outside, it writes "bottonPlay <text>" on
// standard output, so that a test driving it from outside sees the button.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/diagnostics.h"
#include "app/handler_guard.h"
#include "app/playback_handlers.h"
#include "app/search.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  return velmo::run_player(argc, argv, [](velmo::AppState& state) {
    state.on_change = [&state, follower = state.on_change] {
      if (follower) follower();
      velmo::diagnostic_line(state.diagnostics, {"bottonPlay", velmo::pause_resume(state).toStdString()});
    };
    QTimer::singleShot(0, [&state] {
      state.widgets.entry->setText("周杰伦");
      velmo::run(state);
      state.widgets.text->setCurrentRow(0);
      velmo::enter(state, [&state] { velmo::click_1(state); });  // as a double-click enters
    });
  });
}
