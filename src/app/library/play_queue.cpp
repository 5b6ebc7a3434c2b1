/*
 * Fills and drains the play queue. The queue in the state is only read here; changes go through
 * keep_change. Playing a row copies its track, takes its entry out, then gets the URL and makes
 * the track current. The menu handlers run guarded, while the other functions let exceptions reach
 * their caller.
 */
#include "app/library/play_queue.h"

#include "app/choice/playback_handlers.h"
#include "app/core/handler_guard.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "playback/player.h"

namespace velmo {

int queued_tracks(const AppState& state) {
  const TrackList* queue = state.library.queue.get();
  return queue == nullptr ? 0 : static_cast<int>(queue->size());
}

void take_out_of_queue(AppState& state, library::EntryId entry) {
  keep_change(state, library::RemoveEntries{library::kQueue, {entry}});
}

void play_from_queue(AppState& state, int row) {
  // Shares ownership, so the list stays alive here even if the state's pointer is replaced.
  const std::shared_ptr<TrackList> queue = state.library.queue;
  ChosenTrack chosen = queue->chosen(row);
  chosen.row = -1;  // no row of the playing list
  // Comes before the calls below: if one throws, the entry is already out.
  take_out_of_queue(state, queue->entry(row).id);
  player::prepare(look_up_origin(state.client));
  const std::string url = printList(state, chosen);
  // With no playing list, the search results serve as the list.
  make_current(state, state.playing != nullptr ? state.playing : state.results, chosen, url, Sounding::start);
}

void play_queue_head(AppState& state) {
  if (queued_tracks(state) > 0) play_from_queue(state, 0);
}

void queue_tracks(AppState& state, const std::vector<Track>& tracks, QueuePlace place) {
  if (tracks.empty()) return;
  library::AddEntries change{library::kQueue, {}, std::nullopt};
  for (const Track& track : tracks) change.entries.push_back(new_entry(record_of(track)));
  // Ahead of the present head: a, b put into c, d gives a, b, c, d.
  if (place == QueuePlace::next) change.at = 0;
  keep_change(state, std::move(change));
}

void play_next(AppState& state) {
  guarded(state, "cannot queue the track",
          [&] { queue_tracks(state, selected_tracks(state), QueuePlace::next); });
}

void add_to_queue(AppState& state) {
  guarded(state, "cannot queue the track",
          [&] { queue_tracks(state, selected_tracks(state), QueuePlace::last); });
}

void clear_queue(AppState& state) {
  guarded(state, "cannot clear the queue", [&] { keep_change(state, library::ClearList{library::kQueue}); });
}

}  // namespace velmo
