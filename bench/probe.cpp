// The real player with a way to stop that only benchmarks have:
//   velmo-bench-probe idle SECONDS   shows the window, idles, quits
//   velmo-bench-probe play SECONDS   also searches for the long benchmark track and plays it
// SECONDS 0 quits as soon as the event loop first idles.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "app/playback_handlers.h"
#include "app/search.h"
#include "app/startup.h"
#include "standin.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "idle";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
  int app_argc = 1;
  return velmo::run_player(app_argc, argv, [mode, seconds](velmo::AppState& state) {
    QTimer::singleShot(0, [&state, mode, seconds] {
      if (mode == "play") {
        state.widgets.entry->setText(standin::kBenchmarkKeyword);
        velmo::run(state);
        state.widgets.text->setCurrentRow(0);
        velmo::click_1(state);
      }
      QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    });
  });
}
