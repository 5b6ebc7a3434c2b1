#include "app/transport/transport.h"

#include "app/band/play_order.h"
#include "app/choice/playback_handlers.h"
#include "app/core/diagnostics.h"
#include "app/core/handler_guard.h"
#include "playback/player.h"

namespace velmo {

namespace {

// The three lines about the player's threads, as the design has them: a rule,
// the count (the GUI thread and the live workers), and a listing made from
// that count, "[MainThread, bf, ...]", one "bf" per live worker. The helper,
// audio and announcer threads are left out on purpose.
void write_thread_lines(const DiagnosticsSink& sink) {
  const int workers = player::live_workers();
  std::string threads = "[MainThread";
  for (int i = 0; i < workers; ++i) threads += ", bf";
  threads += "]";
  diagnostic_line(sink, {"-------------------------"});
  diagnostic_line(sink, {std::to_string(1 + workers)});
  diagnostic_line(sink, {threads});
}

// The toggle, with or without the reminder box for an empty entry.
void toggle(AppState& state, bool may_show_box) {
  guarded(state, "play/pause failed", [&] {
    get_input(state);
    if (state.user_input->empty()) {
      if (may_show_box) inform(state, "温馨提示", "请输入歌名或歌手后播放");
      return;
    }
    const QString shown = pause_resume(state);
    if (shown == kPaused) {
      set_pause_resume(state, kPlaying);
      // The listing before and after the resume is the player's designed
      // behaviour (TransportTest.ToggleTwicePausesThenResumesWhereItPaused).
      write_thread_lines(state.diagnostics);
      if (state.stopped) {
        start_current_track(state);  // a halted track has nothing to resume
      } else {
        player::resume();
      }
      write_thread_lines(state.diagnostics);
    } else if (shown == kPlaying) {
      player::pause();
      set_pause_resume(state, kPaused);
    }
  });
}

}  // namespace

void play(AppState& state) { toggle(state, true); }

void play_unseen(AppState& state) {
  if (state.current) toggle(state, false);
}

void stop(AppState& state) {
  guarded(state, "stop failed", [&] {
    player::stop();
    if (!state.current) return;
    state.stopped = true;
    set_pause_resume(state, kPaused);
  });
}

void up_song(AppState& state) {
  guarded(state, "previous track failed", [&] {
    get_input(state);
    if (!state.number) return;
    diagnostic_line(state.diagnostics, {std::to_string(*state.number)});
    if (state.user_input->empty()) {
      set_now_song(state, kNoSongChosen);
      return;
    }
    // The row written a second time is the player's designed behaviour
    // (TransportTest.NextAndPreviousPlayTheNeighbouringRows).
    diagnostic_line(state.diagnostics, {std::to_string(*state.number)});
    // Shuffled, the row before is the one that played before.
    if (state.play_order.order == PlayOrder::shuffle) return step_back_through_history(state);
    // Nothing before the first row, and no line for a press with nowhere to go.
    if (!row_to_step_to(state, *state.number - 1)) return;
    step_to(state, *state.number - 1);
  });
}

void down_song(AppState& state) {
  guarded(state, "next track failed", [&] {
    if (!state.number) return;
    diagnostic_line(state.diagnostics, {std::to_string(*state.number)});
    get_input(state);
    if (state.user_input->empty()) {
      set_now_song(state, kNoSongChosen);
      return;
    }
    if (state.play_order.order == PlayOrder::shuffle) return step_to(state, shuffled_row(state));
    // Nothing after the last row of the page, by design
    // (TransportTest.NoStepBeforeTheFirstRowOrAfterTheLastOne), nor after
    // the last of a shorter list; no line for a press with nowhere to go.
    if (!row_to_step_to(state, *state.number + 1)) return;
    step_to(state, *state.number + 1);
  });
}

}  // namespace velmo
