// The real player, driven from inside into one state, then left running:
//   state_probe idle|searched|downloading|playing|paused|saving
// It writes "ready" on stdout once the state is reached (for "saving":
// half a second before the save starts).
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/playback_handlers.h"
#include "app/save.h"
#include "app/search.h"
#include "app/startup.h"
#include "app/transport.h"
#include "playback/player.h"

namespace {

void say_ready() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
}

// Runs `then` once every worker has ended: the track is playing.
void when_playing(std::function<void()> then) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, then] {
    if (velmo::player::live_workers() != 0) return;
    poll->deleteLater();
    then();
  });
  poll->start(20);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state_name = argc > 1 ? argv[1] : "idle";
  int app_argc = 1;
  return velmo::run_player(app_argc, argv, [state_name](velmo::AppState& state) {
    QTimer::singleShot(0, [&state, state_name] {
      if (state_name == "idle") return say_ready();
      state.widgets.entry->setText("周杰伦");
      velmo::run(state);
      if (state_name == "searched") return say_ready();
      state.widgets.text->setCurrentRow(0);
      velmo::click_1(state);
      if (state_name == "downloading") return say_ready();
      when_playing([&state, state_name] {
        if (state_name == "paused") velmo::play(state);
        say_ready();
        if (state_name == "saving") QTimer::singleShot(500, [&state] { velmo::download(state); });
      });
    });
  });
}
