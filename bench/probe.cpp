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
//       seek-far-long as seek-far, to 50:00 (of the sixty-minute track)
//       seek-far-long-soon as seek-far-long, a second after the double-click: on a fast
//                 link the whole track has arrived ten seconds in
//       next-early-long as next, 300 ms after the double-click of the sixty-minute
//                 track, early in its download (the four-minute track has arrived
//                 whole by then on the fast link)
//       later     once the track has arrived whole and plays its silent stretch, waits
//                 four seconds (the content host has closed the idle connection by
//                 then) and presses ▶|; click_ns is the moment right before the press
//       later-warm as later, but presses ▶| at once, on the content host's connection
//                 kept from the track before
//   velmo-bench-probe gap            for the gap between tracks: plays on in turn
//     ("顺序播放"), searches for 周杰伦 and double-clicks the first of its
//     four-second tracks half a second after the rows show, then idles until
//     killed while the next row follows by itself.
//   velmo-bench-probe saves          for the saves' benchmark: plays the long track and once
//     it has arrived whole saves it, then saves the row after it (the same MP3 under
//     another id, so downloaded), printing
//       copy_save_ms MS      from the save's handler to its box, the track copied from the cache
//       idle_stall_ms MS     the GUI thread's longest stall in two seconds of playing, no save
//       save_stall_ms MS     the GUI thread's longest stall while the second row downloads
//     then quits.
//   velmo-bench-probe pages         for the pages after the first: searches for the
//     long listing and moves its view one row further every 800 ms, a reading
//     pace, printing for each page after the first
//       page_ms MS           from its request to its rows shown
//       lead_ms MS           from its rows shown to the view reaching the row
//                            that was last when it was asked for (below 0:
//                            the listener waited at the end of the list)
//     then "pages_done 1", and idles until killed.
//   velmo-bench-probe volume        for the volume benchmark: mutes, plays the long track,
//     and once it has played a second unmutes it, printing
//       set_ns NS            CLOCK_MONOTONIC right before the mute button's handler
//     then idles until killed.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
// The same in mode "next-early-long": the download has just begun.
constexpr std::chrono::milliseconds kEarlyListeningTime{300};
// The benchmark track is silent from 0:05 to 0:10 (scripts/bench.sh): a
// place sought from there is heard as a sound after silence.
constexpr std::chrono::seconds kSilenceStart{5};
constexpr std::chrono::milliseconds kSilenceMiddle{6500};
constexpr std::chrono::seconds kNearPlace{60};
constexpr std::chrono::seconds kFarPlace{180};
constexpr std::chrono::seconds kFarPlaceOfTheLongTrack{3000};
constexpr std::chrono::seconds kFarSeekAfter{10};
constexpr std::chrono::seconds kFarSeekSoonAfter{1};
// About as long as the saves' benchmark takes to download the track at 2 MB/s.
constexpr std::chrono::seconds kIdleWatch{2};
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
                    if (mode == "next" || mode == "next-early-long") {
                      click();
                      QTimer::singleShot(mode == "next" ? kListeningTime : kEarlyListeningTime, [&state] {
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
                    } else if (mode == "seek-far" || mode.starts_with("seek-far-long")) {
                      click();
                      const std::chrono::seconds place =
                          mode == "seek-far" ? kFarPlace : kFarPlaceOfTheLongTrack;
                      const std::chrono::seconds after =
                          mode == "seek-far-long-soon" ? kFarSeekSoonAfter : kFarSeekAfter;
                      QTimer::singleShot(after, [seek, place] { seek(place); });
                    } else {
                      timed(click);
                    }
                    if (mode == "save") save_when_downloaded(state, watch, saved);
                  });
                });
}

void saves_run(velmo::AppState& state) {
  using Clock = std::chrono::steady_clock;
  static StallWatch watch;
  static int boxes = 0;
  static Clock::time_point box_at;
  state.show_info = [](const QString&, const QString&) {
    box_at = Clock::now();
    ++boxes;
  };
  velmo::testing_support::search_for(state, standin::kBenchmarkKeyword);
  velmo::testing_support::double_click_row_0(state);
  velmo::testing_support::once(
      [] { return velmo::player::live_workers() == 0; },
      [&state] {
        const Clock::time_point started = Clock::now();
        velmo::enter(state, [&state] { velmo::download(state); });
        velmo::testing_support::once(
            [] { return boxes == 1; },
            [&state, started] {
              print_line("copy_save_ms %.2f\n",
                         std::chrono::duration<double, std::milli>(box_at - started).count());
              // The same watch with the track playing and nothing saved, as long as the
              // download below takes: the floor the machine's load gives.
              const Clock::time_point idle_from = Clock::now();
              watch.measure([] {}, [idle_from] { return Clock::now() - idle_from >= kIdleWatch; },
                            [&state](double idle_ms) {
                              print_line("idle_stall_ms %.1f\n", idle_ms);
                              state.widgets.text->setCurrentRow(1);
                              watch.measure(
                                  [&state] { velmo::enter(state, [&state] { velmo::download(state); }); },
                                  [] { return boxes == 2; },
                                  [](double ms) {
                                    print_line("save_stall_ms %.1f\n", ms);
                                    QCoreApplication::quit();
                                  });
                            });
            },
            std::chrono::milliseconds(5));
      },
      std::chrono::milliseconds(20));
}

// A listener reading the rows: one row further into view each time.
constexpr std::chrono::milliseconds kRowReadingTime{800};

// The row at the foot of the list's view, with the rows just added laid out.
int bottom_row(const QListWidget& list) {
  static_cast<void>(list.visualItemRect(list.item(0)));  // lays them out
  const QModelIndex index = list.indexAt(QPoint(1, list.viewport()->height() - 1));
  return index.isValid() ? index.row() : list.count() - 1;
}

void pages_run(velmo::AppState& state) {
  struct Page {
    long long asked = 0;
    int last_row = 0;  // the list's last row when it was asked for
    long long shown = 0;
    long long reached = 0;
  };
  auto pages = std::make_shared<std::vector<Page>>();
  velmo::testing_support::search_for(state, standin::kLongListingKeyword);
  QListWidget& list = *state.widgets.text;
  auto* reading = new QTimer(qApp);
  // The row read last, brought to the foot of the view: one row a time, and
  // none past the end while the next page is on its way.
  auto read = std::make_shared<int>(bottom_row(list));
  QObject::connect(reading, &QTimer::timeout, [&list, read] {
    *read = std::min(*read + 1, list.count() - 1);
    list.scrollToItem(list.item(*read));
  });
  reading->start(kRowReadingTime);
  auto* watch = new QTimer(qApp);
  QObject::connect(watch, &QTimer::timeout, [&state, &list, pages, reading, watch] {
    const long long now = monotonic_nanoseconds();
    if (state.paging.asking && (pages->empty() || pages->back().shown != 0)) {
      pages->push_back({now, list.count() - 1, 0, 0});
    }
    for (Page& page : *pages) {
      if (page.shown == 0 && list.count() > page.last_row + 1) page.shown = now;
      if (page.reached == 0 && bottom_row(list) >= page.last_row) page.reached = now;
    }
    const bool done =
        list.count() == standin::kLongListingTracks && !pages->empty() &&
        std::all_of(pages->begin(), pages->end(), [](const Page& page) { return page.reached != 0; });
    if (!done) return;
    watch->stop();
    reading->stop();
    for (const Page& page : *pages) {
      print_line("page_ms %.1f\n", static_cast<double>(page.shown - page.asked) / 1e6);
      print_line("lead_ms %.1f\n", static_cast<double>(page.reached - page.shown) / 1e6);
    }
    print_line("pages_done %d\n", 1);
  });
  watch->start(2);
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
      if (mode == "pages") {
        pages_run(state);
        return;
      }
      if (mode == "volume") {
        volume_run(state);
        return;
      }
      if (mode == "saves") {
        saves_run(state);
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
