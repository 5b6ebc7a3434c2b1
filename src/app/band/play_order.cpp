#include "app/band/play_order.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "app/choice/playback_handlers.h"
#include "app/core/controls.h"
#include "app/core/diagnostics.h"
#include "app/core/display_text.h"
#include "app/core/gui_thread.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/core/settings_keeper.h"
#include "playback/player.h"

namespace velmo {

namespace {

using std::chrono::steady_clock;

// The orders in the turn the control takes them, each with the name the
// settings file keeps and the label the control shows.
struct OrderNames {
  PlayOrder order;
  const char* name;
  const char* label;
};
constexpr std::array<OrderNames, 5> kOrders = {{
    {PlayOrder::once, "once", "单曲播放"},
    {PlayOrder::in_turn, "in_turn", "顺序播放"},
    {PlayOrder::loop_list, "repeat_list", "列表循环"},
    {PlayOrder::repeat_track, "repeat_one", "单曲循环"},
    {PlayOrder::shuffle, "shuffle", "随机播放"},
}};

// Kept by its name; a label an earlier file holds is still read.
bool is_kept_order(const QString& kept) {
  return std::any_of(kOrders.begin(), kOrders.end(),
                     [&kept](const OrderNames& names) { return kept == names.name || kept == names.label; });
}

const Setting<QString> kOrderSetting{"play_order", "once", is_kept_order};

const OrderNames& names_of(PlayOrder order) {
  for (const OrderNames& names : kOrders) {
    if (names.order == order) return names;
  }
  return kOrders.front();
}

// A listener who plays for days should not make the history grow for ever.
constexpr std::size_t kHistoryKept = 1000;

// A track that going on started and that ended sooner than this after it
// started sounded nothing worth going on from; two in a row stop it.
constexpr std::chrono::seconds kQuickEnd{1};
constexpr int kQuickEndsToStop = 2;

// The rows noted belong to the list they were played from; a new list
// starts afresh.
PlayedRows& played_rows(AppState& state) {
  PlayedRows& played = state.play_order.played;
  if (played.list != state.results.kuwo_rid) played = PlayedRows{state.results.kuwo_rid, {}, {}};
  return played;
}

void start_round(AppState& state) {
  PlayedRows& played = played_rows(state);
  played.round.clear();
  if (state.number && row_to_step_to(state, *state.number)) played.round.insert(*state.number);
}

// Row `row` of the result list has started to play: the history and the
// shuffle's round note it.
void note_played(AppState& state, int row) {
  PlayedRows& played = played_rows(state);
  if (played.history.empty() || played.history.back() != row) played.history.push_back(row);
  if (played.history.size() > kHistoryKept) played.history.erase(played.history.begin());
  played.round.insert(row);
}

// The row the order puts after `row`; none after the last row in turn.
std::optional<int> row_after(AppState& state, int row) {
  switch (state.play_order.order) {
    case PlayOrder::in_turn:
      if (row_to_step_to(state, row + 1)) return row + 1;
      return std::nullopt;
    case PlayOrder::loop_list:
      if (row_to_step_to(state, row + 1)) return row + 1;
      if (row_to_step_to(state, 0)) return 0;
      return std::nullopt;
    case PlayOrder::shuffle:
      return shuffled_row(state);
    case PlayOrder::once:
    case PlayOrder::repeat_track:
      break;
  }
  return std::nullopt;
}

// Plays what the order puts next; `after_failure` when a failure has already
// moved it on once, so that one more failure stops it. `failed`: the row
// readied to follow failed, which counts as that first failure.
void go_on(AppState& state, bool after_failure, std::optional<int> failed = std::nullopt) {
  PlayOrderRoom& order = state.play_order;
  if (order.order == PlayOrder::repeat_track) {
    start_current_track(state);  // downloads it again
  } else {
    if (failed) {
      after_failure = true;
      played_rows(state).round.insert(*failed);
    }
    std::optional<int> row = row_after(state, failed.value_or(state.number.value_or(-1)));
    for (;;) {
      if (!row) return;  // past the last row: the sound stays stopped
      try {
        step_to(state, *row);
        break;
      } catch (const std::exception&) {
        if (after_failure) throw;
      }
      // Moves on once more, past the row that failed, and never spins
      // through the list.
      after_failure = true;
      played_rows(state).round.insert(*row);
      row = row_after(state, *row);
    }
  }
  order.went_on_to = state.tracks_started;
  order.went_on_at = steady_clock::now();
  order.after_failure = after_failure;
}

// Whether the track that has just ended was one going on started and that
// ended at once, and whether enough such ends came in a row to stop.
bool too_many_quick_ends(AppState& state) {
  PlayOrderRoom& order = state.play_order;
  const bool quick =
      order.went_on_to == state.tracks_started && steady_clock::now() - order.went_on_at < kQuickEnd;
  order.quick_ends = quick ? order.quick_ends + 1 : 0;
  if (order.quick_ends < kQuickEndsToStop) return false;
  order.quick_ends = 0;
  return true;
}

// How long before a track's end the one that follows is readied: its
// look-up, the start of its download and its first frames, on a slow line
// too.
constexpr std::chrono::seconds kReadyAhead{5};

void queued_failed(AppState& state, std::uint64_t serial);

// The report of a queued track's worker, which reaches the state on the GUI
// thread.
player::FailureReport queued_report(const AppState& state, std::uint64_t serial) {
  return [sink = state.diagnostics, owner = std::weak_ptr(state.self), serial](std::string_view why) {
    report_failure(sink, "playback worker failed", why);
    post_to_gui_thread([owner, serial] {
      if (const std::shared_ptr<AppState*> alive = owner.lock()) queued_failed(**alive, serial);
    });
  };
}

// A queued track's worker failed. Gone on to, it is the current track's
// failure; still waiting, going on at the end does it the plain way.
void queued_failed(AppState& state, std::uint64_t serial) {
  PlayOrderRoom& order = state.play_order;
  if (serial == order.went_on_serial) {
    track_stopped(state, order.went_on_track);
    return;
  }
  enter(state, [&] {
    if (!order.queued || order.queued->serial != serial) return;
    order.queued->failed = true;
    // The track before has already ended, waiting for this one.
    if (order.end_seen == state.tracks_started && !state.busy) {
      const int row = order.queued->chosen.row;
      guarded(state, "cannot go on to the next track", [&] { go_on(state, false, row); });
    }
  });
}

// The track the order puts after the current one, looked up and queued to
// follow it, once it is near its end; until then the timer is set for then.
void ready_next(AppState& state) {
  PlayOrderRoom& order = state.play_order;
  if (order.order == PlayOrder::once || state.stopped || order.readied_for == state.tracks_started) return;
  if (player::sound_state() != player::SoundState::playing) return;
  // One more quick end stops going on: nothing is readied while the track
  // might be it, so that the sound stops where it ends.
  const auto since_went_on = steady_clock::now() - order.went_on_at;
  if (order.quick_ends + 1 >= kQuickEndsToStop && order.went_on_to == state.tracks_started &&
      since_went_on < kQuickEnd) {
    order.ready_timer->start(
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kQuickEnd - since_went_on).count()));
    return;
  }
  // The stream's own length: the service's may be far off (a preview clip
  // served for the track).
  const std::optional<player::StreamLength> length = player::length();
  if (!length) {
    order.ready_timer->start(200);  // looked at again once the stream can tell it
    return;
  }
  const auto left = length->length - player::position();
  if (left > kReadyAhead) {
    // One wake for the track (a seek or a pause settles again), or every
    // ten seconds while its length is reckoned from a part of it.
    auto wait = left - kReadyAhead;
    if (!length->whole) wait = std::min<std::chrono::microseconds>(wait, std::chrono::seconds(10));
    order.ready_timer->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    return;
  }
  order.readied_for = state.tracks_started;
  guarded(state, "cannot ready the next track", [&] {
    QueuedTrack next;
    if (order.order == PlayOrder::repeat_track) {
      const CurrentTrack& current = *state.current;
      next.chosen =
          ChosenTrack{state.number.value_or(-1), current.rid, current.name, current.artist, current.pic120,
                      current.duration_seconds};
      next.url = current.url;
      next.same_track = true;
    } else {
      const std::optional<int> row = row_after(state, state.number.value_or(-1));
      if (!row) return;  // past the last row: nothing follows
      next.chosen = chosen_track(state.results, *row);
      try {
        next.url = printList(state, next.chosen);
      } catch (const std::exception&) {
        // Told when going on at the end moves on past it, as a failure there is.
        next.failed = true;
      }
    }
    next.after = state.tracks_started;
    next.serial = ++order.queues;
    if (next.failed) {
      order.queued = std::move(next);
      return;
    }
    player::queue_next({next.url, next.chosen.name, next.chosen.artist}, state.folders.playback_cache,
                       queued_report(state, next.serial), next.same_track, state.client.download_limits);
    order.queued = std::move(next);
  });
}

// The sound has gone on to the queued track: it becomes the current one, as
// if going on had chosen it at the end.
bool take_queued(AppState& state) {
  PlayOrderRoom& order = state.play_order;
  if (!order.queued || order.queued->after != state.tracks_started || !player::went_on_to_next())
    return false;
  const QueuedTrack next = std::move(*order.queued);
  order.queued.reset();
  order.end_seen = state.tracks_started;
  const bool stop_here = too_many_quick_ends(state);
  const std::uint64_t track = ++state.tracks_started;
  order.went_on_serial = next.serial;
  order.went_on_track = track;
  order.went_on_to = track;
  order.went_on_at = steady_clock::now();
  order.after_failure = false;
  if (!next.same_track) {
    const ChosenTrack& chosen = next.chosen;
    state.current = CurrentTrack{
        {next.url, chosen.name, chosen.artist}, chosen.rid, chosen.pic120, chosen.duration_seconds};
    set_now_song(state, display_text(chosen.name + "-" + chosen.artist));
    state.number = chosen.row;
    tell_chosen(state, chosen);
    diagnostic_line(state.diagnostics, {next.url, chosen.name, chosen.artist});
    diagnostic_line(state.diagnostics, {std::to_string(chosen.row)});
  }
  if (stop_here) {
    player::stop();
    state.stopped = true;
    set_pause_resume(state, kPaused);
    report_failure(state.diagnostics, "cannot go on to the next track",
                   "two tracks in a row ended within a second of their start");
  }
  return true;
}

void show_play_order(AppState& state) {
  QPushButton* control = state.play_order.control;
  const QString text = play_order_text(state.play_order.order);
  control->setText(text);
  control->setAccessibleName("播放顺序：" + text);
  control->setToolTip(control->accessibleName());
}

}  // namespace

QString play_order_text(PlayOrder order) { return names_of(order).label; }

QString play_order_name(PlayOrder order) { return names_of(order).name; }

PlayOrder play_order_kept_as(const QString& kept) {
  for (const OrderNames& names : kOrders) {
    if (kept == names.name || kept == names.label) return names.order;
  }
  return PlayOrder::once;
}

PlayOrder next_play_order(PlayOrder order) {
  const auto at = std::find_if(kOrders.begin(), kOrders.end(),
                               [order](const OrderNames& names) { return names.order == order; });
  return at + 1 == kOrders.end() ? kOrders.front().order : (at + 1)->order;
}

std::vector<QWidget*> build_play_order(AppState& state, QWidget* window, const QRect& area) {
  PlayOrderRoom& room = state.play_order;
  room.order = play_order_kept_as(take_setting(state, kOrderSetting));
  room.control = add_control<QPushButton>(window, "play_order", 9);
  room.control->setGeometry(area);
  room.control->setFlat(true);
  show_play_order(state);
  on_click(state, room.control, cycle_play_order);
  room.ready_timer = new QTimer(window);
  room.ready_timer->setSingleShot(true);
  QObject::connect(room.ready_timer, &QTimer::timeout, window,
                   [&state] { enter(state, [&state] { ready_next(state); }); });
  // First of the settle step: what follows a command or a change of the
  // sound begins with going on, and the band and the lyrics then show the
  // track gone on to.
  state.notices.settle.insert(state.notices.settle.begin(), go_on_at_end);
  state.notices.chosen.push_back(
      [](AppState& state, const ChosenTrack& track) { note_played(state, track.row); });
  state.notices.failed.push_back(go_on_after_failure);
  return {room.control};
}

void set_play_order(AppState& state, PlayOrder order) {
  guarded(state, "cannot change the play order", [&] {
    if (order == state.play_order.order) return;
    state.play_order.order = order;
    // What follows is the new order's to choose.
    player::drop_next();
    state.play_order.queued.reset();
    state.play_order.readied_for = 0;
    if (order == PlayOrder::shuffle) start_round(state);
    show_play_order(state);
    keep_setting(state, kOrderSetting, play_order_name(order));
  });
}

void cycle_play_order(AppState& state) { set_play_order(state, next_play_order(state.play_order.order)); }

int shuffled_row(AppState& state) {
  const int rows = rows_to_step_through(state);
  if (rows == 0) throw std::runtime_error("the result list is empty");
  const auto not_yet_played = [&] {
    std::vector<int> rows_left;
    for (int row = 0; row < rows; ++row) {
      if (!played_rows(state).round.contains(row)) rows_left.push_back(row);
    }
    return rows_left;
  };
  std::vector<int> candidates = not_yet_played();
  if (candidates.empty()) {
    start_round(state);
    candidates = not_yet_played();
  }
  if (candidates.empty()) return 0;  // a list of one row: it plays again
  std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
  return candidates[pick(state.play_order.random)];
}

std::optional<int> row_played_before(const AppState& state) {
  const PlayedRows& played = state.play_order.played;
  if (played.list != state.results.kuwo_rid || played.history.empty()) return std::nullopt;
  // After a failed choice the current row never played: the last that did
  // comes before it.
  if (!state.number || played.history.back() != *state.number) return played.history.back();
  if (played.history.size() < 2) return std::nullopt;
  return played.history[played.history.size() - 2];
}

void step_back_through_history(AppState& state) {
  const std::optional<int> row = row_played_before(state);
  if (!row) return;
  // The row gone back from leaves the history; the row played again is
  // its last entry once more, which playing it notes.
  std::vector<int>& history = state.play_order.played.history;
  const std::vector<int> before = history;
  if (state.number && history.back() == *state.number) history.pop_back();
  try {
    play_num(state, *row);
  } catch (...) {
    history = before;
    throw;
  }
  state.number = *row;
  diagnostic_line(state.diagnostics, {std::to_string(*row)});
}

void go_on_at_end(AppState& state) {
  PlayOrderRoom& order = state.play_order;
  if (state.busy || !state.current) return;
  if (order.queued && order.queued->after != state.tracks_started) order.queued.reset();  // left behind
  // Gone on to the queued track, the one after it is readied in turn.
  const bool went_on = take_queued(state);
  if (!went_on && order.end_seen == state.tracks_started) return;
  if (!player::track_ended()) {
    ready_next(state);
    return;
  }
  order.end_seen = state.tracks_started;
  if (order.order == PlayOrder::once) return;
  // Its first frames not in yet: the sound goes on to it when they are.
  if (order.queued && !order.queued->failed) return;
  std::optional<int> failed;
  if (order.queued) failed = order.queued->chosen.row;
  if (too_many_quick_ends(state)) {
    report_failure(state.diagnostics, "cannot go on to the next track",
                   "two tracks in a row ended within a second of their start");
    return;
  }
  guarded(state, "cannot go on to the next track", [&] { go_on(state, false, failed); });
}

void go_on_after_failure(AppState& state, std::uint64_t track) {
  PlayOrderRoom& order = state.play_order;
  order.end_seen = track;  // a failed track's silence is no end to go on from
  if (track != order.went_on_to || order.after_failure) return;
  guarded(state, "cannot go on to the next track", [&] { go_on(state, true); });
}

}  // namespace velmo
