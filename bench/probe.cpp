// The real player with a way to stop that only benchmarks have:
//   velmo-bench-probe idle SECONDS   shows the window, idles, quits
//   velmo-bench-probe play SECONDS   also searches for the long benchmark track and plays it
//   velmo-bench-probe lyrics SECONDS as play, with the lyrics window open, following the track
// SECONDS 0 quits as soon as the event loop first idles.
//   velmo-bench-probe links [save]   for the shaped-link benchmark: searches for the long
//     track, double-clicks it half a second after the rows show and prints, one per line,
//       search_stall_ms MS   the GUI thread's longest stall during the search
//       click_ns NS          CLOCK_MONOTONIC right before the double-click
//       save_stall_ms MS     with "save": once no worker is left, the save button's
//                            handler saves the track; its longest stall
//     then idles until killed.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/handler_guard.h"
#include "app/lyrics_toggle.h"
#include "app/save.h"
#include "app/startup.h"
#include "playback/player.h"
#include "probe_steps.h"
#include "stall_watch.h"
#include "standin.h"

namespace {

// From the rows' showing to the double-click.
constexpr std::chrono::milliseconds kReadingTime{500};

long long monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void print_line(const char* format, auto value) {
  std::printf(format, value);
  std::fflush(stdout);
}

void save_when_downloaded(velmo::AppState& state, StallWatch& watch, const bool& saved) {
  // The save then has the link to itself, as after a track was heard whole.
  velmo::testing_support::once([] { return velmo::player::live_workers() == 0; },
                               [&state, &watch, &saved] {
                                 watch.measure([&state] { velmo::download(state); },
                                               [&saved] { return saved; },
                                               [](double ms) { print_line("save_stall_ms %.1f\n", ms); });
                               },
                               std::chrono::milliseconds(50));
}

void link_run(velmo::AppState& state, bool save) {
  static StallWatch watch;
  static bool saved = false;
  // In place of the modal box that says where the track went.
  state.show_info = [](const QString&, const QString&) { saved = true; };
  watch.measure([&state] { velmo::testing_support::search_for(state, standin::kBenchmarkKeyword); },
                [&state] { return state.widgets.text->count() > 0; },
                [&state, save](double ms) {
                  print_line("search_stall_ms %.1f\n", ms);
                  // A user reads the rows before choosing one.
                  QTimer::singleShot(kReadingTime, [&state, save] {
                    const long long clicked = monotonic_nanoseconds();
                    velmo::testing_support::double_click_row_0(state);
                    print_line("click_ns %lld\n", clicked);
                    if (save) save_when_downloaded(state, watch, saved);
                  });
                });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "idle";
  const std::string option = argc > 2 ? argv[2] : "";
  const int seconds = std::atoi(option.c_str());
  int app_argc = 1;
  return velmo::run_player(app_argc, argv, [mode, option, seconds](velmo::AppState& state) {
    QTimer::singleShot(0, [&state, mode, option, seconds] {
      if (mode == "links") {
        link_run(state, option == "save");
        return;
      }
      if (mode == "play" || mode == "lyrics") {
        velmo::testing_support::search_for(state, standin::kBenchmarkKeyword);
        velmo::testing_support::double_click_row_0(state);
      }
      if (mode == "lyrics") velmo::enter(state, [&state] { velmo::toggle_lyrics_window(state); });
      QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    });
  });
}
