// The play queue: tracks the listener put to play next or later. Its head
// comes before the playing list's next row, whatever the order; the list
// then goes on from where it stood. It survives a new search and a restart.
#pragma once

#include <vector>

#include "app/core/app_state.h"

namespace velmo {

// Tracks waiting in the queue.
int queued_tracks(const AppState& state);

// Takes the queue's head out and plays it; the playing list's place stays.
// The head leaves the queue whether or not its look-up succeeds: a track no
// longer offered is not tried for ever. Throws as play_num.
void play_queue_head(AppState& state);

// The entry `entry` leaves the queue: the sound went on to it.
void take_out_of_queue(AppState& state, library::EntryId entry);

// Row `row` of the queue plays as its head would, and leaves the queue.
void play_from_queue(AppState& state, int row);

// `tracks` go right after the current track (下一首播放), in their order, or
// to the queue's end (加入播放队列).
enum class QueuePlace { next, last };
void queue_tracks(AppState& state, const std::vector<Track>& tracks, QueuePlace place);

// The search's selected rows (else the row under the menu) into the queue.
void play_next(AppState& state);
void add_to_queue(AppState& state);

void clear_queue(AppState& state);

}  // namespace velmo
