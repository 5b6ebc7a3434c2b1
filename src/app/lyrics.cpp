/*
 * Finds the lyrics of a chosen track off the GUI thread and keeps the list and the desktop bar at
 * the line being played. ask_for_lyrics empties both, takes a new choice number and queues a task
 * that reads the kept file or fetches the text. The outcome is posted to the GUI thread, where
 * show_lyrics parses it, fills the list and may queue a write to the cache. follow_lyrics then
 * turns the playing position into a line. The counter lyrics.asked, shared with the queued tasks,
 * lets an answer to an earlier choice be dropped.
 */
#include "app/lyrics.h"

#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <chrono>

#include "app/diagnostics.h"
#include "app/gui_thread.h"
#include "app/lyrics_files.h"
#include "app/position.h"
#include "app/task_thread.h"
#include "net/connections.h"
#include "playback/player.h"
#include "playback/track_file_name.h"
#include "service/lyrics.h"
#include "support/paths.h"

namespace velmo {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// TrackLyrics::shown_line when nothing is shown yet: no line is that one.
constexpr int kShowAfresh = -2;

// Lyrics are asked for and kept here, one task after another: never on the
// GUI thread, and never in the way of a look-up on the helper thread.
TaskThread& lyrics_thread() {
  // Never deleted, so that no static destructor takes the queue away from a task still running at
  // exit.
  static TaskThread* instance = new TaskThread("lyrics");
  return *instance;
}

}  // namespace

// Covers cache writes as well as look-ups, since both are queued on this thread.
bool lyrics_thread_idle() { return lyrics_thread().idle(); }

namespace {

// A kept file spares the request. A std::exception from either source becomes outcome.failure,
// because a task must not throw on the lyrics thread.
LyricsOutcome find_lyrics(const ServiceClient& client, const TrackId& rid,
                          const std::filesystem::path& kept_file) {
  LyricsOutcome outcome;
  try {
    if (std::optional<std::string> kept = read_kept_lyrics(kept_file)) {
      outcome.lrc = std::move(*kept);
      outcome.kept = true;
    } else {
      outcome.lrc = fetch_lyrics(client, rid);
    }
  } catch (const std::exception& failure) {
    outcome.failure = failure.what();
  }
  return outcome;
}

// The lyrics of `choice` have come, on the GUI thread.
void lyrics_arrived(AppState& state, std::uint64_t choice, LyricsOutcome outcome) {
  // The task compares the numbers only before its look-up; a choice made during the look-up shows
  // here.
  if (choice != state.lyrics.asked->load()) return;  // a later choice has been made
  // Told as the sound tells its changes: not as a command of the listener's.
  show_lyrics(state, std::move(outcome));
  if (state.on_lyrics_change) state.on_lyrics_change();
}

void keep_in_cache(const AppState& state) {
  const CurrentTrack& track = *state.current;
  // The task gets its own copy of the text, since a later choice may clear state.lyrics before it
  // runs. The file name must match the one ask_for_lyrics builds from the results, or the next
  // look-up would not find the file.
  lyrics_thread().run([file = state.folders.playback_cache /
                              path_from_utf8(player::lyrics_file_name(track.name, track.artist)),
                       lrc = state.lyrics.lrc, sink = state.diagnostics] {
    try {
      keep_lyrics(file, lrc, net::Durability::cache);
    } catch (const std::exception& failure) {
      report_failure(sink, "cannot keep the lyrics", failure.what());
    }
  });
}

QString list_text(const LyricLine& line) {
  QString text = QString::fromStdString(line.text);
  if (!line.translation.empty()) text += "\n" + QString::fromStdString(line.translation);
  return text;
}

void fill_list(AppState& state) {
  QListWidget* list = state.widgets.lyrics_list;
  list->clear();
  // Line numbers from the old list mean nothing now. kShowAfresh differs from -1 as well, so the
  // next follow_lyrics draws even when no line has been reached.
  state.lyrics.shown_line = kShowAfresh;
  for (const LyricLine& line : state.lyrics.lines) list->addItem(list_text(line));
  // This row has no entry in lyrics.lines, so list rows and lines do not match here. While an
  // answer is awaited, known is false and the list stays empty.
  if (state.lyrics.known && state.lyrics.lines.empty()) list->addItem(kNoLyrics);
  for (int row = 0; row < list->count(); ++row) list->item(row)->setTextAlignment(Qt::AlignCenter);
  list->setCurrentRow(-1);
}

// The desktop bar: the line reached and its translation.
void show_on_bar(AppState& state, int line) {
  const TrackLyrics& lyrics = state.lyrics;
  QString text;
  QString translation;
  if (line >= 0) {
    text = QString::fromStdString(lyrics.lines[line].text);
    translation = QString::fromStdString(lyrics.lines[line].translation);
  } else if (lyrics.known && lyrics.lines.empty()) {
    text = kNoLyrics;
  }
  state.widgets.lyrics_line->setText(text);
  state.widgets.lyrics_translation->setText(translation);
  state.widgets.lyrics_translation->setVisible(!translation.isEmpty());
}

void show_line(AppState& state, int line) {
  state.lyrics.shown_line = line;
  QListWidget* list = state.widgets.lyrics_list;
  if (line >= 0) {
    list->setCurrentRow(line);
    list->scrollToItem(list->item(line), QAbstractItemView::PositionAtCenter);
  } else {
    list->setCurrentRow(-1);
    list->scrollToTop();
  }
  show_on_bar(state, line);
}

}  // namespace

// Makes the thread ahead of the first request, which then need not wait for it to start.
void prepare_lyrics_thread() { lyrics_thread(); }

void ask_for_lyrics(AppState& state, int number) {
  if (number < 0 || static_cast<std::size_t>(number) >= state.results.size()) return;
  // Outdates all earlier choices at once: if the counter goes from 4 to 5, a waiting task 4
  // returns before its look-up and a late answer 4 is dropped.
  const std::uint64_t choice = ++*state.lyrics.asked;
  TrackLyrics& lyrics = state.lyrics;
  lyrics.known = false;
  lyrics.lrc.clear();
  lyrics.lines.clear();
  fill_list(state);
  show_line(state, -1);
  // Captures what the look-up needs now, so that the task never reads the state from the lyrics
  // thread. The state is reached only through the weak owner, locked on the GUI thread; once it is
  // gone, the answer is dropped.
  lyrics_thread().run([client = client_for_request(state), rid = state.results.kuwo_rid.at(number),
                       kept_file = state.folders.playback_cache / path_from_utf8(player::lyrics_file_name(
                                                                      state.results.kuwo_name.at(number),
                                                                      state.results.kuwo_artist.at(number))),
                       asked = state.lyrics.asked, choice, owner = std::weak_ptr(state.self)] {
    if (asked->load() != choice) return;  // superseded before its turn came
    // The idle warm connections stay for the next look-up and download,
    // which the next first sound waits for.
    net::take_no_idle_handles_on_this_thread();
    LyricsOutcome outcome = find_lyrics(client, rid, kept_file);
    // To the GUI thread, where the state lives and dies.
    post_to_gui_thread([owner, choice, outcome = std::move(outcome)]() mutable {
      if (const std::shared_ptr<AppState*> state = owner.lock()) {
        lyrics_arrived(**state, choice, std::move(outcome));
      }
    });
  });
}

// state.current must hold the track the outcome belongs to: its rid labels the diagnostic lines,
// and its name and artist name the kept file.
void show_lyrics(AppState& state, LyricsOutcome outcome) {
  TrackLyrics& lyrics = state.lyrics;
  const std::string& rid = state.current->rid.text;
  lyrics.known = true;
  lyrics.lines = parse_lrc(outcome.lrc);
  if (outcome.failure) {
    lyrics.lrc.clear();
    diagnostic_line(state.diagnostics, {"lyrics", rid, "failed:", *outcome.failure});
  } else if (lyrics.lines.empty()) {
    lyrics.lrc.clear();
    diagnostic_line(state.diagnostics, {"lyrics", rid, "none"});
  } else {
    // Moved into the state before keep_in_cache, which takes its text from there. Lyrics that came
    // from the kept file are not written again.
    lyrics.lrc = std::move(outcome.lrc);
    if (!outcome.kept) keep_in_cache(state);
  }
  fill_list(state);
  follow_lyrics(state);
}

void follow_lyrics(AppState& state) {
  const QWidget* window = state.widgets.lyrics_window;
  if (window == nullptr || !window->isVisible()) return;
  const int line = line_at(state.lyrics.lines, duration_cast<milliseconds>(player::position()));
  // The row is compared too, because a click can move the list's selection while shown_line stays
  // the same.
  if (line == state.lyrics.shown_line && state.widgets.lyrics_list->currentRow() == line) return;
  show_line(state, line);
}

void follow_lyrics_afresh(AppState& state) {
  // Forgets the line shown, so that it is selected and centred again even if playback has not
  // moved past it.
  state.lyrics.shown_line = kShowAfresh;
  follow_lyrics(state);
}

void seek_to_lyrics_line(AppState& state, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= state.lyrics.lines.size()) return;  // "暂无歌词"
  seek_to(state, state.lyrics.lines[row].time);
}

}  // namespace velmo
