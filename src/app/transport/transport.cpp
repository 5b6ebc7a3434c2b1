#include "app/transport/transport.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include "app/choice/playback_handlers.h"
#include "app/choice/sequence.h"

#include "app/core/controls.h"
#include "app/core/diagnostics.h"
#include "app/core/handler_guard.h"
#include "app/library/play_queue.h"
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
      // A halted track has nothing to resume, nor one played to its end:
      // it plays again from its start.
      if (state.stopped || (state.current && player::track_ended())) {
        start_current_track(state);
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

std::vector<QWidget*> build_transport(AppState& state, QWidget* window) {
  Widgets& w = state.widgets;
  w.bottonPlay = add_button(window, "bottonPlay", "▶", 15);
  w.bottonPlay->setGeometry(351, 58, 35, 30);
  w.bottonPlay->setAccessibleName("播放");  // follows the text (set_pause_resume)

  w.bottonUp = add_button(window, "bottonUp", "|◀", 15);
  w.bottonUp->setGeometry(306, 58, 35, 30);
  w.bottonUp->setAccessibleName("上一首");

  w.bottonDown = add_button(window, "bottonDown", "▶|", 15);
  w.bottonDown->setGeometry(396, 58, 35, 30);
  w.bottonDown->setAccessibleName("下一首");

  w.text_now_song = add_label(window, "text_now_song", "", 8);
  QPalette red = w.text_now_song->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  w.text_now_song->setPalette(red);
  w.text_now_song->move(130, 65);
  w.text_now_song->adjustSize();

  on_click(state, w.bottonPlay, play);
  on_click(state, w.bottonUp, up_song);
  on_click(state, w.bottonDown, down_song);
  on_key(state, window, Qt::Key_Space, play);
  on_key(state, window, Qt::CTRL | Qt::Key_Left, up_song);
  on_key(state, window, Qt::CTRL | Qt::Key_Right, down_song);
  return {w.bottonUp, w.bottonPlay, w.bottonDown};
}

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
    // Nothing before the first row, and no line for a press with nowhere to
    // go; shuffled, the row before is the one that played before.
    step_previous(state);
  });
}

void down_song(AppState& state) {
  guarded(state, "next track failed", [&] {
    // Before any choice, the play queue's head is what comes next.
    if (!state.number && queued_tracks(state) > 0) return step_next(state);
    if (!state.number) return;
    diagnostic_line(state.diagnostics, {std::to_string(*state.number)});
    get_input(state);
    if (state.user_input->empty()) {
      set_now_song(state, kNoSongChosen);
      return;
    }
    // Nothing after the last row of a list that has no more, and no line
    // for a press with nowhere to go; at the last loaded row of a search
    // with more, the next page, and the step once it is in.
    step_next(state);
  });
}

}  // namespace velmo
