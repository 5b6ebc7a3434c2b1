// The play order and what going on by itself has to remember, kept in the
// application state; the handlers are in app/play_order.h.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "service/track_id.h"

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

struct PlayOrderState {
  PlayOrder order = PlayOrder::once;
  PlayedRows played;
  // AppState::tracks_started of the track whose end was acted on last: an
  // end is acted on once.
  std::uint64_t end_seen = 0;
  // The track going on started last, and whether a failure had already
  // moved it on once: a second failure stops it.
  std::uint64_t went_on_to = 0;
  bool after_failure = false;
  std::mt19937 random{std::random_device{}()};
};

}  // namespace velmo
