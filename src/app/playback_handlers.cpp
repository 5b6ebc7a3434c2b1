#include "app/playback_handlers.h"

#include <QListWidget>

#include "app/diagnostics.h"
#include "app/display_text.h"
#include "app/handler_guard.h"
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
  });
}

std::string printList(AppState& state, int num) {
  if (num < 0 || static_cast<std::size_t>(num) >= state.results.size()) {
    throw std::runtime_error("row " + std::to_string(num) + " is not in the result list");
  }
  return wait_for(state, [client = state.client, rid = state.results.kuwo_rid[num]] {
    return fetch_mp3_url(client, rid);
  });
}

void play_num(AppState& state, int number) {
  player::prepare();  // the output opens while the look-up is in flight
  const std::string url = printList(state, number);
  state.current = CurrentTrack{{url, state.results.kuwo_name[number], state.results.kuwo_artist[number]},
                               state.results.kuwo_rid[number],
                               state.results.kuwo_pic120[number],
                               state.results.kuwo_duration[number]};
  const CurrentTrack& track = *state.current;
  set_now_song(state, display_text(track.name + "-" + track.artist));

  set_pause_resume(state, kPlaying);
  player::play(
      track, state.folders.playback_cache,
      [sink = state.diagnostics](std::string_view why) {
        report_failure(sink, "playback worker failed", why);
      },
      state.client.download_limits);
  diagnostic_line(state.diagnostics, {track.url, track.name, track.artist});
}

}  // namespace velmo
