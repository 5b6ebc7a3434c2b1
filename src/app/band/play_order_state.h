// The play order room's slice of the application state: the order, its
// control, and what going on by itself has to remember. The handlers are in
// app/band/play_order.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/core/chosen_track.h"
#include "service/track_id.h"

class QPushButton;
class QTimer;

namespace velmo {

// What follows a track that has played to its end.
enum class PlayOrder {
  once,          // "单曲播放": nothing, the sound stops (the default)
  in_turn,       // "顺序播放": the next row; nothing after the last
  loop_list,     // "列表循环": the next row; the first after the last
  repeat_track,  // "单曲循环": the same track again
  shuffle,       // "随机播放": a row not yet played in this round
};

// The rows played from one result list, for shuffling and for |◀ while
// shuffling. A new list starts them afresh.
struct PlayedRows {
  std::vector<TrackId> list;  // the result list the rows are rows of
  std::vector<int> history;   // in the order they played, the current one last
  std::set<int> round;        // played, or failed, in this round of the shuffle
};

// A track readied to follow the current one, from a few seconds before its
// end, so that the sound goes on without a gap (player::queue_next).
struct QueuedTrack {
  ChosenTrack chosen;
  std::string url;
  bool same_track = false;  // "单曲循环": the current track again
  // AppState::tracks_started of the track it follows: any other start
  // leaves it behind.
  std::uint64_t after = 0;
  std::uint64_t serial = 0;  // PlayOrderRoom::queues when it was queued
  bool failed = false;       // its worker failed before the sound went on to it
};

struct PlayOrderRoom {
  PlayOrder order = PlayOrder::once;
  PlayedRows played;
  // AppState::tracks_started of the track whose end was acted on last: an
  // end is acted on once.
  std::uint64_t end_seen = 0;
  // The track going on started last, and whether a failure had already
  // moved it on once: a second failure stops it.
  std::uint64_t went_on_to = 0;
  bool after_failure = false;
  // When going on last started a track, and how many tracks in a row that
  // it started ended within a second: a track that ends at once must not
  // have the order download without end.
  std::chrono::steady_clock::time_point went_on_at;
  int quick_ends = 0;
  // The track readied to follow, until the sound goes on to it; the track
  // (AppState::tracks_started) for which one was last readied or tried; and
  // the serial and track of the last one gone on to, for its worker's
  // failures.
  std::optional<QueuedTrack> queued;
  std::uint64_t readied_for = 0;
  std::uint64_t queues = 0;
  std::uint64_t went_on_serial = 0;
  std::uint64_t went_on_track = 0;
  QTimer* ready_timer = nullptr;   // wakes a few seconds before the end
  QPushButton* control = nullptr;  // shows the order; a click moves it on
  std::mt19937 random{std::random_device{}()};
};

}  // namespace velmo
