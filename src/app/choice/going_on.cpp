#include "app/choice/going_on.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <optional>

#include "app/choice/playback_handlers.h"
#include "app/choice/sequence.h"
#include "app/core/diagnostics.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/core/task_thread.h"
#include "app/library/play_queue.h"
#include "playback/player.h"

namespace velmo {

namespace {

using std::chrono::steady_clock;
using Stage = Readying::Stage;

// A track that going on started and that ended sooner than this after it
// started sounded nothing worth going on from; two in a row stop it.
constexpr std::chrono::seconds kQuickEnd{1};
constexpr int kQuickEndsToStop = 2;

// How long before a track's end the one that follows is readied: its
// look-up, the start of its download and its first frames, on a slow line
// too.
constexpr std::chrono::seconds kReadyAhead{5};

// The readied track's look-up runs here, not on the GUI thread, which the
// listener may be using at that moment. Made at the first readying and kept.
TaskThread& ready_thread() {
  static auto* thread = new TaskThread("bf-ready");
  return *thread;
}

// Plays what the order puts next; `after_failure` when a failure has already
// moved it on once, so that one more failure stops it. `failed`: the row
// readied to follow failed, which counts as that first failure.
void go_on(AppState& state, bool after_failure, std::optional<int> failed = std::nullopt) {
  ListPlace place = playing_place(state);
  if (failed) {
    after_failure = true;
    if (*failed >= 0) {
      played_rows(state).round.insert(*failed);
      place = {*failed, true};
    }
  }
  for (;;) {
    const Step step = next_for(state, after_failure ? StepWhy::failure : StepWhy::end, place);
    if (step.kind == Step::Kind::stay) return;  // past the last row: the sound stays stopped
    if (step.kind == Step::Kind::load_more) return wait_for_rows(state, StepWhy::end);
    if (step.kind == Step::Kind::same_track) {
      start_current_track(state);  // downloads it again
      break;
    }
    if (step.kind == Step::Kind::queue_head) {
      try {
        play_queue_head(state);  // it leaves the queue, played or not
        break;
      } catch (const std::exception&) {
        if (after_failure) throw;
      }
      after_failure = true;
      continue;
    }
    try {
      step_to(state, step.row);
      break;
    } catch (const std::exception&) {
      if (after_failure) throw;
    }
    // Moves on once more, past the row that failed, and never spins
    // through the list.
    after_failure = true;
    played_rows(state).round.insert(step.row);
    place = {step.row, true};
  }
  state.choice.going_on.went_on(state.tracks_started, after_failure);
}

// Whether the track that has just ended was one going on started and that
// ended at once, and whether enough such ends came in a row to stop.
bool too_many_quick_ends(AppState& state) {
  GoingOn& going_on = state.choice.going_on;
  const bool quick =
      going_on.went_on_to == state.tracks_started && steady_clock::now() - going_on.went_on_at < kQuickEnd;
  going_on.quick_ends = quick ? going_on.quick_ends + 1 : 0;
  if (going_on.quick_ends < kQuickEndsToStop) return false;
  going_on.quick_ends = 0;
  return true;
}

// A readied track's worker failed. Gone on to, it is the current track's
// failure; still waiting, going on at the end does it the plain way.
void queued_failed(AppState& state, std::uint64_t attempt) {
  GoingOn& going_on = state.choice.going_on;
  if (attempt == going_on.handed_over_attempt) {
    track_stopped(state, going_on.handed_over_track);
    return;
  }
  enter(state, [&] {
    if (!going_on.next.is(attempt, Stage::queued)) return;
    going_on.next.stage = Stage::failed;
    // The track before has already ended, waiting for this one.
    if (going_on.end_seen == state.tracks_started && !state.busy) {
      const int row = going_on.next.chosen.row;
      if (going_on.next.queue_entry != 0) take_out_of_queue(state, going_on.next.queue_entry);
      guarded(state, "cannot go on to the next track", [&] { go_on(state, false, row); });
    }
  });
}

// The report of a readied track's worker, which reaches the state on the
// GUI thread.
player::FailureReport queued_report(const AppState& state, std::uint64_t attempt) {
  return [sink = state.diagnostics, link = link_to(state), attempt](std::string_view why) {
    report_failure(sink, "playback worker failed", why);
    post_to_state(link, [attempt](AppState& state) { queued_failed(state, attempt); });
  };
}

void queue_readied(AppState& state) {
  const Readying& next = state.choice.going_on.next;
  player::queue_next({next.url, next.chosen.name, next.chosen.artist}, state.folders.playback_cache,
                     queued_report(state, next.attempt), next.same_track, state.client.download_limits);
}

// The readied row's address, from its own thread; none when the look-up
// failed. News, not a command: settled as a change of the sound is.
void take_readied_address(AppState& state, std::uint64_t attempt, const std::optional<std::string>& url) {
  Readying& next = state.choice.going_on.next;
  if (!next.is(attempt, Stage::looking_up)) return;            // dropped meanwhile
  if (next.after != state.tracks_started) return next.drop();  // a command made another track current
  if (state.busy) {
    // A command is under way, which will make another track current: it
    // wins. Should it fail, what follows is readied anew.
    next.drop();
    state.choice.going_on.readied_for = 0;
    return;
  }
  if (!url) {
    // Told when going on at the end moves on past it, as a failure there is.
    next.stage = Stage::failed;
    if (next.queue_entry == 0) mark_offered(state, *next.list, next.chosen.row, false);
    return;
  }
  // Ended while it was looked up: too late to follow without a gap, and
  // going on at the end chooses it as the buttons do.
  if (player::track_ended()) return next.drop();
  next.url = *url;
  next.stage = Stage::queued;
  queue_readied(state);
}

// The track the order puts after the current one, looked up and queued to
// follow it, once it is near its end; until then the timer is set for then.
void ready_next(AppState& state) {
  GoingOn& going_on = state.choice.going_on;
  if ((state.play_order.order == PlayOrder::once && queued_tracks(state) == 0) || state.stopped ||
      going_on.readied_for == state.tracks_started)
    return;
  if (player::sound_state() != player::SoundState::playing) return;
  // One more quick end stops going on: nothing is readied while the track
  // might be it, so that the sound stops where it ends.
  const auto since_went_on = steady_clock::now() - going_on.went_on_at;
  if (going_on.quick_ends + 1 >= kQuickEndsToStop && going_on.went_on_to == state.tracks_started &&
      since_went_on < kQuickEnd) {
    going_on.ready_timer->start(
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kQuickEnd - since_went_on).count()));
    return;
  }
  // The stream's own length: the service's may be far off (a preview clip
  // served for the track).
  const std::optional<player::StreamLength> length = player::length();
  if (!length) {
    going_on.ready_timer->start(200);  // looked at again once the stream can tell it
    return;
  }
  const auto left = length->length - player::position();
  if (left > kReadyAhead) {
    // One wake for the track (a seek or a pause settles again), or every
    // ten seconds while its length is reckoned from a part of it.
    auto wait = left - kReadyAhead;
    if (!length->whole) wait = std::min<std::chrono::microseconds>(wait, std::chrono::seconds(10));
    going_on.ready_timer->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    return;
  }
  going_on.readied_for = state.tracks_started;
  guarded(state, "cannot ready the next track", [&] {
    Readying& next = going_on.next;
    if (state.play_order.order == PlayOrder::repeat_track && queued_tracks(state) == 0) {
      const CurrentTrack& current = *state.current;
      next.begin(state.tracks_started);
      next.chosen = ChosenTrack{
          state.number.value_or(-1), current.rid,   current.name,        current.artist, current.pic120,
          current.duration_seconds,  current.album, current.mp3_bitrates};
      next.list = state.playing;
      next.url = current.url;
      next.same_track = true;
      next.stage = Stage::queued;
      queue_readied(state);
      return;
    }
    const Step step = next_for(state, StepWhy::end, playing_place(state));
    if (step.kind == Step::Kind::load_more) {
      // The rows behind the last, so that going on finds them; readied
      // again once they are in.
      going_on.readied_for = 0;
      return wait_for_rows(state, StepWhy::end);
    }
    if (step.kind != Step::Kind::row && step.kind != Step::Kind::queue_head) return;  // nothing follows
    next.begin(state.tracks_started);
    next.list = playing_list_shared(state);
    if (step.kind == Step::Kind::queue_head) {
      next.chosen = state.library.queue->chosen(0);
      next.chosen.row = -1;  // no row of the playing list
      next.queue_entry = state.library.queue->entry(0).id;
    } else {
      next.chosen = next.list->chosen(step.row);
    }
    ready_thread().run([client = client_for_request(state), rid = next.chosen.rid, link = link_to(state),
                        attempt = next.attempt,
                        kbps = bitrate_to_ask(next.chosen.mp3_bitrates, state.save.play_bitrate)] {
      std::optional<std::string> url;
      try {
        url = fetch_mp3_url(client, rid, kbps);
      } catch (...) {
        // The failure is told when going on moves past the row.
      }
      post_to_state(link, [attempt, url](AppState& state) {
        take_readied_address(state, attempt, url);
        settle(state);
      });
    });
  });
}

// The sound has gone on to the readied track: it becomes the current one,
// as if going on had chosen it at the end.
bool take_readied(AppState& state) {
  GoingOn& going_on = state.choice.going_on;
  if (going_on.next.stage != Stage::queued || going_on.next.after != state.tracks_started ||
      !player::went_on_to_next())
    return false;
  const Readying next = std::move(going_on.next);
  going_on.next.drop();
  going_on.end_seen = state.tracks_started;
  const bool stop_here = too_many_quick_ends(state);
  if (next.same_track) {
    ++state.tracks_started;
  } else if (next.queue_entry != 0) {
    take_out_of_queue(state, next.queue_entry);
    make_current(state, next.list, next.chosen, next.url, Sounding::gone_on_to);
  } else {
    make_current(state, next.list, next.chosen, next.url, Sounding::gone_on_to);
    diagnostic_line(state.diagnostics, {std::to_string(next.chosen.row)});
  }
  going_on.handed_over_attempt = next.attempt;
  going_on.handed_over_track = state.tracks_started;
  going_on.went_on(state.tracks_started, false);
  if (stop_here) {
    player::stop();
    state.stopped = true;
    set_pause_resume(state, kPaused);
    report_failure(state.diagnostics, "cannot go on to the next track",
                   "two tracks in a row ended within a second of their start");
  }
  return true;
}

// Rows arrived for a step that waited for them (or no more will): it is
// taken, unless a track was made current since. Settled by the page's
// arrival.
void rows_arrived(AppState& state) {
  const std::optional<StepForRows> waiting = state.choice.waiting_for_rows;
  state.choice.waiting_for_rows.reset();
  if (!waiting || waiting->track != state.tracks_started) return;
  if (waiting->why == StepWhy::button) {
    guarded(state, "next track failed", [&] { step_next(state); });
  } else if (player::track_ended()) {
    guarded(state, "cannot go on to the next track", [&] { go_on(state, false); });
  }
  // Else the track still plays: the settle step readies what follows.
}

}  // namespace

void build_going_on(AppState& state, QWidget* window) {
  GoingOn& going_on = state.choice.going_on;
  going_on.ready_timer = new QTimer(window);
  going_on.ready_timer->setSingleShot(true);
  QObject::connect(going_on.ready_timer, &QTimer::timeout, window,
                   [&state] { enter(state, [&state] { ready_next(state); }); });
  // First of the settle step: what follows a command or a change of the
  // sound begins with going on, and the band and the lyrics then show the
  // track gone on to.
  state.notices.settle.insert(state.notices.settle.begin(), go_on_at_end);
  state.notices.chosen.push_back(note_chosen_row);
  state.notices.failed.push_back(go_on_after_failure);
  state.notices.rows_loaded.push_back(rows_arrived);
}

void drop_readied(AppState& state) {
  GoingOn& going_on = state.choice.going_on;
  player::drop_next();
  going_on.next.drop();
  going_on.readied_for = 0;
}

void go_on_at_end(AppState& state) {
  GoingOn& going_on = state.choice.going_on;
  Readying& next = going_on.next;
  if (state.busy || !state.current) return;
  if (next.stage != Stage::idle && next.after != state.tracks_started) next.drop();  // left behind
  // Gone on to the readied track, the one after it is readied in turn.
  const bool went_on = take_readied(state);
  if (!went_on && going_on.end_seen == state.tracks_started) return;
  if (!player::track_ended()) {
    ready_next(state);
    return;
  }
  // Its look-up's answer is on its way: it settles again.
  if (next.stage == Stage::looking_up) return;
  going_on.end_seen = state.tracks_started;
  if (state.play_order.order == PlayOrder::once && queued_tracks(state) == 0) return;
  // Its first frames not in yet: the sound goes on to it when they are.
  if (next.stage == Stage::queued) return;
  std::optional<int> failed;
  if (next.stage == Stage::failed) {
    failed = next.chosen.row;
    // A head of the queue that failed leaves it, as one tried on its own does.
    if (next.queue_entry != 0) take_out_of_queue(state, next.queue_entry);
  }
  if (too_many_quick_ends(state)) {
    report_failure(state.diagnostics, "cannot go on to the next track",
                   "two tracks in a row ended within a second of their start");
    return;
  }
  guarded(state, "cannot go on to the next track", [&] { go_on(state, false, failed); });
}

void go_on_after_failure(AppState& state, std::uint64_t track) {
  GoingOn& going_on = state.choice.going_on;
  going_on.end_seen = track;  // a failed track's silence is no end to go on from
  if (track != going_on.went_on_to || going_on.after_failure) return;
  guarded(state, "cannot go on to the next track", [&] { go_on(state, true); });
}

}  // namespace velmo
