// The real player, driven from inside, for the tests that start it as a
// separate process:
//   player_probe play [BAR]     searches for 周杰伦 and plays row 0, as a
//                               double-click does; after every command, its
//                               own or one from outside, writes
//                               "bottonPlay <text>", "play_order <text>" and
//                               "volume_bar <value>" on stdout; with BAR, once
//                               the track sounds, moves the volume bar there as
//                               a drag does
//   player_probe close          searches, plays row 0 and closes its window
//                               300 ms later, whatever the download is doing
//   player_probe search [close] writes "window <id>" on stdout, then searches
//                               (while the test keeps the answer slow); with
//                               "close" it closes its own window 300 ms after
//                               the search began, else the test closes it
//   player_probe state NAME     drives itself into one state, then runs on:
//                               idle|searched|downloading|playing|paused|saving;
//                               writes "ready" on stdout once there (for
//                               "saving": half a second before the save of
//                               row 1 starts)
//   player_probe picture FILE   plays row 0 for three seconds, saves the
//                               window's picture as FILE (PNG) and closes
//   player_probe library-picture FILE
//                               fills the library with a few lists from a
//                               search, plays a favourite, saves the library
//                               window's picture as FILE (PNG) and closes
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/core/diagnostics.h"
#include "app/library/library_list_model.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "app/library/library_window.h"
#include "app/library/library_window_widgets.h"
#include "app/library/play_queue.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/save/save.h"
#include "app/startup.h"
#include "app/transport/transport.h"
#include "playback/player.h"
#include "probe_steps.h"

namespace {

using namespace velmo;
using namespace velmo::testing_support;
using namespace std::chrono_literals;

constexpr char kKeyword[] = "周杰伦";

void play_and_report_the_button(AppState& state, const std::string& bar) {
  // After every command; the sound's own changes are told too, and left out.
  state.notices.changed.push_back([&state, reported = std::uint64_t{0}]() mutable {
    if (reported == state.notices.commands) return;
    reported = state.notices.commands;
    diagnostic_line(state.diagnostics, {"bottonPlay", pause_resume(state).toStdString()});
    diagnostic_line(state.diagnostics, {"play_order", state.play_order.control->text().toStdString()});
    diagnostic_line(state.diagnostics, {"volume_bar", std::to_string(state.volume.volume_bar->value())});
  });
  QTimer::singleShot(0, [&state, bar] {
    search_for(state, kKeyword);
    double_click_row_0(state);
    if (bar.empty()) return;
    once([] { return player::sound_state() == player::SoundState::playing; },
         [&state, bar] { state.volume.volume_bar->setValue(std::stoi(bar)); }, 20ms);
  });
}

void close_while_playing(AppState& state) {
  QTimer::singleShot(0, [&state] {
    search_for(state, kKeyword);
    double_click_row_0(state);
    QTimer::singleShot(300, [&state] { state.widgets.root->close(); });
  });
}

void search_showing_the_window(AppState& state, bool closes_itself) {
  std::printf("window %llu\n", static_cast<unsigned long long>(state.widgets.root->winId()));
  std::fflush(stdout);
  QTimer::singleShot(0, [&state, closes_itself] {
    if (closes_itself) {
      // What the listener set just before, still to be written when the
      // window closes in the middle of the search's wait.
      volume_down(state);
      toggle_lyrics_window(state);
      QTimer::singleShot(300, [&state] { state.widgets.root->close(); });
    }
    search_for(state, kKeyword);
  });
}

void say_ready() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
}

void reach_state(AppState& state, const std::string& name) {
  QTimer::singleShot(0, [&state, name] {
    if (name == "idle") return say_ready();
    search_for(state, kKeyword);
    if (name == "searched") return say_ready();
    double_click_row_0(state);
    if (name == "downloading") return say_ready();
    // Once every worker has ended, the track is playing.
    once([] { return player::live_workers() == 0; },
         [&state, name] {
           if (name == "paused") velmo::play(state);  // bottonPlay pauses
           say_ready();
           if (name == "saving") {
             // Row 1, never played, is downloaded: row 0 would be copied from the cache.
             QTimer::singleShot(500, [&state] {
               state.widgets.text->setCurrentRow(1);
               download(state);
             });
           }
         },
         20ms);
  });
}

// Plays row 0 for three seconds, then saves the window's picture to `file`
// and closes it.
void picture_while_playing(AppState& state, const std::string& file) {
  QTimer::singleShot(0, [&state, file] {
    search_for(state, kKeyword);
    double_click_row_0(state);
    once([] { return player::position() >= 3s; },
         [&state, file] {
           follow_position(state);
           const bool saved = state.widgets.root->grab().save(QString::fromStdString(file));
           if (!saved) std::fprintf(stderr, "player_probe: cannot write %s\n", file.c_str());
           state.widgets.root->close();
         },
         20ms);
  });
}

// Favourites, two own lists and a queue from the search's rows, the
// favourites shown with one row playing and one selected, then the library
// window's picture.
void library_picture(AppState& state, const std::string& file) {
  QTimer::singleShot(0, [&state, file] {
    search_for(state, kKeyword);
    const TrackList& rows = *state.results;
    const auto add = [&](library::ListId list, std::initializer_list<int> which) {
      library::AddEntries change{list, {}, std::nullopt};
      for (const int row : which) change.entries.push_back(new_entry(record_of(rows.row(row))));
      keep_change(state, std::move(change));
    };
    for (const int row : {7, 5, 3, 2, 1, 0})
      keep_change(state, library::SetFavourite{record_of(rows.row(row))});
    const library::ListId running = library::new_list_id();
    keep_change(state, library::CreateList{running, "跑步"});
    add(running, {4, 6, 8, 9});
    const library::ListId night = library::new_list_id();
    keep_change(state, library::CreateList{night, "夜里听"});
    add(night, {10, 11});
    queue_tracks(state, {rows.row(12), rows.row(13)}, QueuePlace::last);
    open_library_window(state);
    LibraryWindow* window = state.library.window;
    window->resize(780, 460);
    window->model->list()->mark_unavailable(4, true);
    enter(state, [&state] { play_from_list(state, state.library.window->model->list(), 1); });
    window->rows->selectRow(2);
    once([] { return player::position() >= 1s; },
         [&state, file] {
           const bool saved = state.library.window->grab().save(QString::fromStdString(file));
           if (!saved) std::fprintf(stderr, "player_probe: cannot write %s\n", file.c_str());
           state.widgets.root->close();
         },
         20ms);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string option = argc > 2 ? argv[2] : "";
  if (mode != "play" && mode != "close" && mode != "search" && mode != "state" && mode != "picture" &&
      mode != "library-picture") {
    std::fprintf(stderr,
                 "usage: player_probe play [BAR] | close | search [close] | state NAME | picture FILE | "
                 "library-picture FILE\n");
    return 2;
  }
  int app_argc = 1;
  return run_player(app_argc, argv, [mode, option](AppState& state) {
    if (mode == "play") return play_and_report_the_button(state, option);
    if (mode == "close") return close_while_playing(state);
    if (mode == "search") return search_showing_the_window(state, option == "close");
    if (mode == "picture") return picture_while_playing(state, option);
    if (mode == "library-picture") return library_picture(state, option);
    reach_state(state, option.empty() ? "idle" : option);
  });
}
