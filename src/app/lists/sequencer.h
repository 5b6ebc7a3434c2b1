// The one rule for what comes next: ▶| and |◀, going on at a track's end or
// after a failure, and the desktop's CanGoNext and CanGoPrevious all ask it,
// and nothing else decides. A plain function of the order, the list's
// extent, the current row and the shuffle's memory: no Qt, no state.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace velmo {

// What follows a track that has played to its end.
enum class PlayOrder {
  once,          // "单曲播放": nothing, the sound stops (the default)
  in_turn,       // "顺序播放": the next row; nothing after the last
  loop_list,     // "列表循环": the next row; the first after the last
  repeat_track,  // "单曲循环": the same track again
  shuffle,       // "随机播放": a row not yet played in this round
};

// Why the next track is asked for.
enum class StepWhy {
  button,   // ▶|, from the keyboard or the bus too
  end,      // the current track has played to its end
  failure,  // the track gone on to failed: going on moves past it
};

// The list the current track plays from, as far as the rule needs it.
struct ListExtent {
  int rows = 0;               // loaded
  bool more_to_load = false;  // rows may follow the last one (a search's next page)
  // Tracks waiting in the play queue: its head comes next, whatever the
  // order, at an end, after a failure and for ▶|.
  int queued = 0;
  std::vector<int> unavailable{};  // rows whose track is no longer offered, in order: stepped over

  bool skips(int row) const;
};

// Where the listener stands in the list.
struct ListPlace {
  std::optional<int> row;  // the current row; none before the first choice
  // Whether `row` names a row of the rows as they are: after a new search,
  // the buttons still step from the old row's number (by design), while
  // going on starts the new rows from their first.
  bool of_these_rows = true;
};

// The rows played from one list, for shuffling and for |◀ while shuffling.
struct ShuffleMemory {
  std::vector<int> history;  // in the order they played, the current one last
  std::set<int> round;       // played, or failed, in this round of the shuffle
};

struct Step {
  enum class Kind {
    stay,        // nowhere to go: nothing changes
    row,         // play `row`
    same_track,  // the current track again, from its start
    load_more,   // ask for the rows behind the last, then ask again
    queue_head,  // play the play queue's first track; the place in the list stays
  };
  Kind kind = Kind::stay;
  int row = -1;
  // Shuffling, every row had played: this step starts a new round, which
  // holds the current row.
  bool new_round = false;

  bool operator==(const Step&) const = default;
};

// Picks one of `count` candidates: an index below it.
using Pick = std::function<std::size_t(std::size_t count)>;

// What comes after the current row.
Step next_step(PlayOrder order, const ListExtent& list, ListPlace place, StepWhy why, const ShuffleMemory& memory,
               const Pick& pick);

// The row |◀ goes to: none before the first row, and, shuffling, none
// before the first of the history.
std::optional<int> previous_row(PlayOrder order, const ListExtent& list, ListPlace place,
                                const ShuffleMemory& memory);

// Whether ▶| and |◀ go anywhere, as the desktop's controls are told.
bool can_go_next(PlayOrder order, const ListExtent& list, ListPlace place, const ShuffleMemory& memory);
bool can_go_previous(PlayOrder order, const ListExtent& list, ListPlace place, const ShuffleMemory& memory);

}  // namespace velmo
