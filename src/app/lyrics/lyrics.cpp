#include "app/lyrics/lyrics.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>

#include "app/band/position.h"
#include "app/core/diagnostics.h"
#include "app/core/gui_thread.h"
#include "app/core/notices.h"
#include "app/core/task_thread.h"
#include "app/lyrics/lyrics_files.h"
#include "app/lyrics/lyrics_window.h"
#include "playback/player.h"
#include "playback/track_file_name.h"
#include "service/lyrics.h"

namespace velmo {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// LyricsRoom::shown_line when nothing is shown yet: no line is that one.
constexpr int kShowAfresh = -2;

// The current line changes within this of its time, and a wait for it is
// never shorter (the sound may stand still on a slow line).
constexpr milliseconds kLineWakeFloor{10};

// A request that stalls must not hold up the next track's lyrics: a new one
// goes to an idle thread, or a new thread beside the busy ones, up to this
// many; past it, it queues behind the first.
constexpr std::size_t kLyricsThreadsAtMost = 4;

TaskThreads& lyrics_threads() {
  static auto* threads = new TaskThreads("lyrics", kLyricsThreadsAtMost);  // abandoned with the process
  return *threads;
}

LyricsOutcome find_lyrics(const ServiceClient& client, const TrackId& rid,
                          const std::filesystem::path& kept_file) {
  LyricsOutcome outcome;
  try {
    // A kept .lrc is read under the same limit as the service's answer.
    if (std::optional<std::string> kept = read_kept_lyrics(kept_file, lrc_max_bytes())) {
      outcome.lrc = std::move(*kept);
      outcome.kept = true;
    } else {
      outcome.lrc = fetch_lyrics(client, rid);
    }
    Lyrics parsed = parse_lrc(outcome.lrc);
    if (parsed.too_large) throw std::runtime_error("they are too long: " + parsed.over_limit);
    outcome.lines = std::move(parsed.lines);
  } catch (const std::exception& failure) {
    outcome = LyricsOutcome{};
    outcome.failure = failure.what();
  }
  return outcome;
}

void tell_kept(AppState& state) { ++state.lyrics.kept; }

// The lyrics of `choice` have come, on the GUI thread.
void lyrics_arrived(AppState& state, std::uint64_t choice, LyricsOutcome outcome) {
  if (choice != state.lyrics.asked->load()) return;  // a later choice has been made
  show_lyrics(state, std::move(outcome));
  // Told as the sound tells its changes: not as a command of the listener's.
  tell_changed(state);
}

void keep_in_cache(AppState& state) {
  const CurrentTrack& track = *state.current;
  lyrics_threads().run([file = kept_lyrics_file(state.folders.playback_cache, track.rid),
                        lrc = state.lyrics.lrc, sink = state.diagnostics, link = link_to(state)] {
    try {
      keep_lyrics(file, lrc, net::Durability::cache);
    } catch (const std::exception& failure) {
      report_failure(sink, "cannot keep the lyrics", failure.what());
    }
    post_to_state(link, tell_kept);
  });
}

QString list_text(const LyricLine& line) {
  QString text = QString::fromStdString(line.text());
  if (!line.translation().empty()) text += "\n" + QString::fromStdString(line.translation());
  return text;
}

// The desktop bar: the line reached and its translation.
void show_on_bar(AppState& state, int line) {
  const LyricsRoom& lyrics = state.lyrics;
  QString text;
  QString translation;
  if (line >= 0) {
    text = QString::fromStdString(lyrics.lines[line].text());
    translation = QString::fromStdString(lyrics.lines[line].translation());
  } else if (lyrics.known && lyrics.lines.empty()) {
    text = kNoLyrics;
  }
  lyrics.line->setText(text);
  lyrics.translation->setText(translation);
  lyrics.translation->setVisible(!translation.isEmpty());
}

void show_line(AppState& state, int line) {
  state.lyrics.shown_line = line;
  QListWidget* list = state.lyrics.list;
  if (line >= 0) {
    list->setCurrentRow(line);
    list->scrollToItem(list->item(line), QAbstractItemView::PositionAtCenter);
  } else {
    list->setCurrentRow(-1);
    list->scrollToTop();
  }
  show_on_bar(state, line);
}

// Wakes when the line after `line` starts, while the sound moves towards it.
void wake_at_next_line(AppState& state, int line, milliseconds position) {
  QTimer* timer = state.lyrics.timer;
  const std::size_t next = static_cast<std::size_t>(line + 1);
  if (player::sound_state() != player::SoundState::playing || next >= state.lyrics.lines.size()) {
    timer->stop();
    return;
  }
  timer->start(std::max(state.lyrics.lines[next].time - position, kLineWakeFloor));
}

}  // namespace

void fill_lyrics_list(AppState& state) {
  QListWidget* list = state.lyrics.list;
  if (list == nullptr) return;  // not built
  list->clear();
  state.lyrics.shown_line = kShowAfresh;
  for (const LyricLine& line : state.lyrics.lines) list->addItem(list_text(line));
  if (state.lyrics.known && state.lyrics.lines.empty()) list->addItem(kNoLyrics);
  for (int row = 0; row < list->count(); ++row) list->item(row)->setTextAlignment(Qt::AlignCenter);
  list->setCurrentRow(-1);
}

void ask_for_lyrics(AppState& state, const ChosenTrack& track) {
  LyricsRoom& lyrics = state.lyrics;
  if (!lyrics.enabled) return;
  const std::uint64_t choice = ++*lyrics.asked;
  lyrics.known = false;
  lyrics.lrc.clear();
  lyrics.lines.clear();
  fill_lyrics_list(state);
  if (lyrics.list != nullptr) show_line(state, -1);
  lyrics_threads().run([client = client_for_request(state), rid = track.rid,
                        kept_file = kept_lyrics_file(state.folders.playback_cache, track.rid),
                        asked = lyrics.asked, choice, link = link_to(state)] {
    if (asked->load() != choice) return;  // superseded before its turn came
    LyricsOutcome outcome = find_lyrics(client, rid, kept_file);
    if (asked->load() != choice) return;  // superseded while it was asked for
    // To the GUI thread, where the state lives and dies.
    post_to_state(link, [choice, outcome = std::move(outcome)](AppState& state) mutable {
      lyrics_arrived(state, choice, std::move(outcome));
    });
  });
}

void show_lyrics(AppState& state, LyricsOutcome outcome) {
  LyricsRoom& lyrics = state.lyrics;
  const std::string& rid = state.current->rid.text;
  lyrics.known = true;
  lyrics.lines = std::move(outcome.lines);
  bool keep = false;
  if (outcome.failure) {
    lyrics.lrc.clear();
    diagnostic_line(state.diagnostics, {"lyrics", rid, "failed:", *outcome.failure});
  } else if (lyrics.lines.empty()) {
    lyrics.lrc.clear();
    diagnostic_line(state.diagnostics, {"lyrics", rid, "none"});
  } else {
    lyrics.lrc = std::move(outcome.lrc);
    keep = !outcome.kept;
  }
  fill_lyrics_list(state);
  follow_lyrics(state);
  if (keep) {
    keep_in_cache(state);  // the event follows once the file is whole
  } else {
    tell_kept(state);
  }
}

void follow_lyrics(AppState& state) {
  const QWidget* window = state.lyrics.window;
  if (window == nullptr || !window->isVisible()) {
    if (state.lyrics.timer != nullptr) state.lyrics.timer->stop();
    return;
  }
  const milliseconds position = duration_cast<milliseconds>(player::position());
  const int line = line_at(state.lyrics.lines, position);
  if (line != state.lyrics.shown_line || state.lyrics.list->currentRow() != line) show_line(state, line);
  wake_at_next_line(state, line, position);
}

void follow_lyrics_afresh(AppState& state) {
  state.lyrics.shown_line = kShowAfresh;
  follow_lyrics(state);
}

void seek_to_lyrics_line(AppState& state, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= state.lyrics.lines.size()) return;  // "暂无歌词"
  seek_to(state, state.lyrics.lines[row].time);
}

}  // namespace velmo
