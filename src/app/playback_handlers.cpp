#include "app/playback_handlers.h"

#include <QListWidget>
#include <memory>

#include "app/diagnostics.h"
#include "app/display_text.h"
#include "app/gui_thread.h"
#include "app/handler_guard.h"
#include "app/lyrics.h"
#include "app/play_order.h"
#include "app/wait.h"
#include "playback/player.h"

namespace velmo {

void click_1(AppState& state) {
  guarded(state, "playback failed", [&] {
    const QList<QListWidgetItem*> selected = state.widgets.text->selectedItems();
    if (selected.isEmpty()) return;
    const int row = state.widgets.text->row(selected.first());
    state.number = row;
    play_num(state, row);
    note_played(state, row);
  });
}

std::string printList(AppState& state, int num) {
  if (num < 0 || static_cast<std::size_t>(num) >= state.results.size()) {
    throw std::runtime_error("row " + std::to_string(num) + " is not in the result list");
  }
  return wait_for(state, [client = client_for_request(state), rid = state.results.kuwo_rid[num]] {
    return fetch_mp3_url(client, rid);
  });
}

namespace {

// The current track's worker failed, or its decoder gave up: once nothing
// plays, the button offers to play it again, unless the play order moves on.
// An entry point, from a worker's report.
void track_stopped(AppState& state, std::uint64_t track) {
  enter(state, [&] {
    if (track != state.tracks_started || player::sound_state() != player::SoundState::stopped) return;
    state.stopped = true;
    set_pause_resume(state, kPaused);
    go_on_after_failure(state, track);
  });
}

}  // namespace

void start_current_track(AppState& state) {
  state.stopped = false;
  set_pause_resume(state, kPlaying);
  const std::uint64_t track = ++state.tracks_started;
  player::play(
      *state.current, state.folders.playback_cache,
      [sink = state.diagnostics, owner = std::weak_ptr(state.self), track](std::string_view why) {
        report_failure(sink, "playback worker failed", why);
        // From the worker's (or the audio) thread to the GUI thread, where
        // the state lives and dies.
        post_to_gui_thread([owner, track] {
          if (const std::shared_ptr<AppState*> state = owner.lock()) track_stopped(**state, track);
        });
      },
      state.client.download_limits);
}

void step_to(AppState& state, int row) {
  play_num(state, row);
  state.number = row;
  note_played(state, row);
  diagnostic_line(state.diagnostics, {std::to_string(row)});
}

void play_num(AppState& state, int number) {
  // The output opens while the look-up is in flight.
  player::prepare();
  const std::string url = printList(state, number);
  state.current = CurrentTrack{{url, state.results.kuwo_name[number], state.results.kuwo_artist[number]},
                               state.results.kuwo_rid[number],
                               state.results.kuwo_pic120[number],
                               state.results.kuwo_duration[number]};
  const CurrentTrack& track = *state.current;
  set_now_song(state, display_text(track.name + "-" + track.artist));

  start_current_track(state);
  // Asked for beside the download once it has started: the sound comes first.
  ask_for_lyrics(state, number);
  diagnostic_line(state.diagnostics, {track.url, track.name, track.artist});
}

}  // namespace velmo
