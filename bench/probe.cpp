// The real player with a way to stop that only benchmarks have:
//   velmo-bench-probe idle SECONDS   shows the window, idles, quits
//   velmo-bench-probe play SECONDS   also searches for the long benchmark track and plays it
//   velmo-bench-probe seeks SECONDS  plays it too, seeking once a second, past its silence
//     and back
//   velmo-bench-probe lyrics SECONDS as play, with the lyrics window open, following the track
// SECONDS 0 quits as soon as the event loop first idles.
//   velmo-bench-probe links [MODE]   for the shaped-link benchmark: searches for the long
//     track, double-clicks it half a second after the rows show and prints, one per line,
//       search_stall_ms MS   the GUI thread's longest stall during the search
//       click_ns NS          CLOCK_MONOTONIC right before the double-click
//       save_stall_ms MS     with MODE "save": once no worker is left, the save button's
//                            handler saves the track; its longest stall
//     then idles until killed. Other MODEs:
//       at-once   double-clicks as soon as the rows show
//       late      double-clicks two seconds after the rows show
//       next      three seconds after the double-click, while the track still downloads,
//                 presses ▶|; click_ns is then the moment right before the press
//       seek-near once the track has arrived whole and plays its silent stretch, seeks to
//                 1:00; click_ns is the moment right before the seek
//       seek-far  ten seconds after the double-click, seeks to 3:00, as above
//       later     once the track has arrived whole and plays its silent stretch, waits
//                 four seconds (the content host has closed the idle connection by
//                 then) and presses ▶|; click_ns is the moment right before the press
//       later-warm as later, but presses ▶| at once, on the content host's connection
//                 kept from the track before
//   velmo-bench-probe gap            for the gap between tracks: plays on in turn
//     ("顺序播放"), searches for 周杰伦 and double-clicks the first of its
//     four-second tracks half a second after the rows show, then idles until
//     killed while the next row follows by itself.
//   velmo-bench-probe volume        for the volume benchmark: mutes, plays the long track,
//     and once it has played a second unmutes it, printing
//       set_ns NS            CLOCK_MONOTONIC right before the mute button's handler
//     then idles until killed.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>

#include "app/band/play_order.h"
#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/core/handler_guard.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/save/save.h"
#include "app/startup.h"
#include "app/transport/transport.h"
#include "playback/player.h"
#include "probe_steps.h"
#include "stall_watch.h"
#include "standin.h"

namespace {

using namespace std::chrono_literals;

// From the rows' showing to the double-click, by mode.
constexpr std::chrono::milliseconds kReadingTime{500};
constexpr std::chrono::milliseconds kLateReadingTime{2000};
// From the double-click to ▶| in mode "next": the four-minute track is then
// still downloading on every link but the fastest.
constexpr std::chrono::milliseconds kListeningTime{3000};
// The benchmark track is silent from 0:05 to 0:10 (scripts/bench.sh): a
// place sought from there is heard as a sound after silence.
constexpr std::chrono::seconds kSilenceStart{5};
constexpr std::chrono::milliseconds kSilenceMiddle{6500};
constexpr std::chrono::seconds kNearPlace{60};
constexpr std::chrono::seconds kFarPlace{180};
constexpr std::chrono::seconds kFarSeekAfter{10};
// Longer than the content host keeps an idle connection in the benchmark
// (scripts/bench-links.sh), and within the track's silent stretch.
constexpr std::chrono::seconds kColdAfter{4};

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

// Runs `action` and prints the moment right before it as click_ns.
void timed(const std::function<void()>& action) {
  const long long clicked = monotonic_nanoseconds();
  action();
  print_line("click_ns %lld\n", clicked);
}

// Places far apart, within what has arrived and, on a slow line, past it.
void seek_every_second(velmo::AppState& state) {
  static const std::chrono::seconds places[] = {std::chrono::seconds(200), std::chrono::seconds(30),
                                                std::chrono::seconds(150), kSilenceStart,
                                                std::chrono::seconds(90)};
  static std::size_t next = 0;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [&state] {
    const std::chrono::microseconds place = places[next++ % std::size(places)];
    velmo::enter(state, [&state, place] { velmo::seek_to(state, place); });
  });
  timer->start(1000);
}

void link_run(velmo::AppState& state, const std::string& mode) {
  static StallWatch watch;
  static bool saved = false;
  // In place of the modal box that says where the track went.
  state.show_info = [](const QString&, const QString&) { saved = true; };
  const std::chrono::milliseconds reading = mode == "at-once" ? std::chrono::milliseconds(0)
                                            : mode == "late"  ? kLateReadingTime
                                                              : kReadingTime;
  watch.measure([&state] { velmo::testing_support::search_for(state, standin::kBenchmarkKeyword); },
                [&state] { return state.widgets.text->count() > 0; },
                [&state, mode, reading](double ms) {
                  print_line("search_stall_ms %.1f\n", ms);
                  // A user reads the rows before choosing one.
                  QTimer::singleShot(reading, [&state, mode] {
                    const auto click = [&state] { velmo::testing_support::double_click_row_0(state); };
                    const auto seek = [&state](std::chrono::microseconds place) {
                      timed([&state, place] {
                        velmo::enter(state, [&state, place] { velmo::seek_to(state, place); });
                      });
                    };
                    if (mode == "next") {
                      click();
                      QTimer::singleShot(kListeningTime, [&state] {
                        timed([&state] { velmo::enter(state, [&state] { velmo::down_song(state); }); });
                      });
                    } else if (mode == "seek-near") {
                      click();
                      velmo::testing_support::once(
                          [] {
                            const auto place = velmo::player::position();
                            return velmo::player::live_workers() == 0 && place >= kSilenceMiddle - 1s &&
                                   place <= kSilenceMiddle + 1s;
                          },
                          [seek] { seek(kNearPlace); }, std::chrono::milliseconds(5));
                    } else if (mode == "later" || mode == "later-warm") {
                      click();
                      const auto press = [&state] {
                        timed([&state] { velmo::enter(state, [&state] { velmo::down_song(state); }); });
                      };
                      velmo::testing_support::once(
                          [] {
                            return velmo::player::live_workers() == 0 &&
                                   velmo::player::position() >= kSilenceStart + 300ms;
                          },
                          [press, mode] {
                            if (mode == "later") {
                              QTimer::singleShot(kColdAfter, press);
                            } else {
                              press();
                            }
                          },
                          std::chrono::milliseconds(5));
                    } else if (mode == "seek-far") {
                      click();
                      QTimer::singleShot(kFarSeekAfter, [seek] { seek(kFarPlace); });
                    } else {
                      timed(click);
                    }
                    if (mode == "save") save_when_downloaded(state, watch, saved);
                  });
                });
}

void gap_run(velmo::AppState& state) {
  velmo::set_play_order(state, velmo::PlayOrder::in_turn);
  velmo::testing_support::search_for(state, "周杰伦");
  QTimer::singleShot(kReadingTime, [&state] { velmo::testing_support::double_click_row_0(state); });
}

// Silent until the change: the first sound is the change heard.
void volume_run(velmo::AppState& state) {
  if (!state.volume.muted) velmo::enter(state, [&state] { velmo::toggle_mute(state); });
  velmo::testing_support::search_for(state, standin::kBenchmarkKeyword);
  velmo::testing_support::double_click_row_0(state);
  velmo::testing_support::once([] { return velmo::player::position() >= std::chrono::seconds(1); },
                               [&state] {
                                 const long long set = monotonic_nanoseconds();
                                 velmo::enter(state, [&state] { velmo::toggle_mute(state); });
                                 print_line("set_ns %lld\n", set);
                               },
                               std::chrono::milliseconds(20));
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
        link_run(state, option);
        return;
      }
      if (mode == "gap") {
        gap_run(state);
        return;
      }
      if (mode == "volume") {
        volume_run(state);
        return;
      }
      if (mode == "play" || mode == "seeks" || mode == "lyrics") {
        velmo::testing_support::search_for(state, standin::kBenchmarkKeyword);
        velmo::testing_support::double_click_row_0(state);
      }
      if (mode == "seeks") seek_every_second(state);
      if (mode == "lyrics") velmo::enter(state, [&state] { velmo::toggle_lyrics_window(state); });
      QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    });
  });
}
