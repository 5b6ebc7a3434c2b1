#include "app/choice/playback_handlers.h"

#include <QListWidget>
#include <memory>

#include "app/choice/sequence.h"
#include "app/core/diagnostics.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/core/wait.h"
#include "app/library/library_room.h"
#include "playback/player.h"

namespace velmo {

void click_1(AppState& state) {
  guarded(state, "playback failed", [&] {
    // The double-click's selection is no pick to save, whether or not the
    // row plays.
    state.rows.picked = false;
    // Of several rows selected, the one the listener is on.
    const QListWidget* list = state.widgets.text;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return;
    const int row =
        list->row(list->currentItem() != nullptr && list->currentItem()->isSelected() ? list->currentItem()
                                                                                      : selected.first());
    set_current_row(state, state.results, row);
    play_num(state, row);
  });
}

std::string printList(AppState& state, const ChosenTrack& track) {
  return wait_for(state, [client = client_for_request(state), rid = track.rid,
                          kbps = bitrate_to_ask(track.mp3_bitrates, state.save.play_bitrate)] {
    return fetch_mp3_url(client, rid, kbps);
  });
}

void track_stopped(AppState& state, std::uint64_t track) {
  enter(state, [&] {
    if (track != state.tracks_started || player::sound_state() != player::SoundState::stopped) return;
    state.stopped = true;
    set_pause_resume(state, kPaused);
    for (const auto& moved_on : state.notices.failed) moved_on(state, track);
  });
}

namespace {

// Looks the current track's address up again, on the worker's threads, once
// the one it has no longer serves the file; `old_address` when it was looked
// up for an earlier play.
player::AddressRenewal address_renewal(const AppState& state, bool old_address) {
  return {[client = client_for_request(state), rid = state.current->rid,
           kbps = bitrate_to_ask(state.current->mp3_bitrates, state.save.play_bitrate),
           sink = state.diagnostics](std::string_view why) {
            diagnostic_line(sink, {"the address no longer serves the track (" + std::string(why) +
                                   "): looking it up again"});
            return fetch_mp3_url(client, rid, kbps);
          },
          old_address};
}

void start_track(AppState& state, bool old_address) {
  state.stopped = false;
  set_pause_resume(state, kPlaying);
  const std::uint64_t track = ++state.tracks_started;
  player::play(
      *state.current, state.folders.playback_cache,
      [sink = state.diagnostics, link = link_to(state), track](std::string_view why) {
        report_failure(sink, "playback worker failed", why);
        // From the worker's (or the audio) thread to the GUI thread, where
        // the state lives and dies.
        post_to_state(link, [track](AppState& state) { track_stopped(state, track); });
      },
      state.client.download_limits, address_renewal(state, old_address));
}

}  // namespace

void start_current_track(AppState& state) { start_track(state, /*old_address=*/true); }

void step_to(AppState& state, int row) {
  play_num(state, row);
  diagnostic_line(state.diagnostics, {std::to_string(row)});
}

void mark_offered(AppState& state, TrackList& list, int row, bool offered) {
  const std::optional<library::ListId> id = list.library_list();
  if (!id || !list.has_row(row) || list.entry(row).unavailable != offered) return;
  list.mark_unavailable(row, !offered);
  tell_library_changed(state, *id);
}

void play_num(AppState& state, int number) {
  std::shared_ptr<TrackList> list = playing_list_shared(state);
  const ChosenTrack chosen = list->chosen(number);
  // The output opens, and the content host's connection, while the look-up is in flight.
  player::prepare(look_up_origin(state.client));
  std::string url;
  try {
    url = printList(state, chosen);
  } catch (...) {
    // A track of the listener's lists that the service no longer offers
    // stays in its list, marked, and the steps pass it over.
    mark_offered(state, *list, number, false);
    throw;
  }
  mark_offered(state, *list, number, true);
  make_current(state, std::move(list), chosen, url, Sounding::start);
}

void make_current(AppState& state, std::shared_ptr<TrackList> list, const ChosenTrack& chosen,
                  const std::string& url, Sounding sounding) {
  state.current = CurrentTrack{{url, chosen.name, chosen.artist},
                               chosen.rid,
                               chosen.pic120,
                               chosen.duration_seconds,
                               false,
                               chosen.album,
                               chosen.mp3_bitrates};
  // A track of the play queue is no row of the list: the list's place stays.
  state.choice.current_from_queue = chosen.row < 0;
  if (!state.choice.current_from_queue) set_current_row(state, std::move(list), chosen.row);
  const CurrentTrack& track = *state.current;
  set_now_song(state, now_song_of(track));
  if (sounding == Sounding::start) {
    start_track(state, /*old_address=*/false);
  } else {
    ++state.tracks_started;
  }
  // The lyrics are asked for once the download has started: the sound comes first.
  tell_chosen(state, chosen);
  diagnostic_line(state.diagnostics, {track.url, track.name, track.artist});
}

}  // namespace velmo
