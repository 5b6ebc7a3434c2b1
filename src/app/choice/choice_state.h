// The choice room's slice of the state: what the sequencer remembers of the
// playing list, a step waiting for more rows, and going on by itself
// (app/choice/going_on.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/core/chosen_track.h"
#include "app/lists/sequencer.h"

class QTimer;

namespace velmo {

class TrackList;

// The rows played from one list's rows; other rows start it afresh.
struct PlayedRows {
  const TrackList* list = nullptr;
  std::uint64_t contents = 0;  // TrackList::contents they were played under
  ShuffleMemory memory;
};

// A step that met the last loaded row of a list with more to load: it is
// taken again once the rows arrive, unless a track was made current since.
struct StepForRows {
  StepWhy why = StepWhy::button;
  std::uint64_t track = 0;  // AppState::tracks_started when it waited
};

// The track readied to follow the current one from a few seconds before its
// end, so that the sound goes on without a gap (player::queue_next). A
// command that makes a track current leaves it behind: its look-up's answer
// and its worker's report then find another track current and are dropped,
// never played over the command.
struct Readying {
  enum class Stage {
    idle,        // nothing readied
    looking_up,  // its address is being looked up, on a thread of its own
    queued,      // its worker downloads it to follow the current track
    failed,      // its look-up or its worker failed before the sound went on to it
  };
  Stage stage = Stage::idle;
  std::uint64_t after = 0;    // AppState::tracks_started of the track it follows
  std::uint64_t attempt = 0;  // names this readying to its look-up's answer and its worker's report
  ChosenTrack chosen;
  std::shared_ptr<TrackList> list;
  std::string url;
  bool same_track = false;  // "单曲循环": the current track again
  // The play queue's head, by its entry, which leaves the queue once the
  // sound has gone on to it; 0 for a row of the playing list.
  std::int64_t queue_entry = 0;

  bool is(std::uint64_t readying, Stage at) const { return stage == at && attempt == readying; }
  // Starts readying what follows `track`, as the next attempt.
  void begin(std::uint64_t track) {
    *this = Readying{Stage::looking_up, track, attempt + 1, {}, nullptr, {}, false, 0};
  }
  void drop() { stage = Stage::idle; }
};

// Going on by itself at a track's end.
struct GoingOn {
  // AppState::tracks_started of the track whose end was acted on last: an
  // end is acted on once.
  std::uint64_t end_seen = 0;
  // The track going on started last, when, and whether a failure had
  // already moved it on once: a second failure stops it.
  std::uint64_t went_on_to = 0;
  std::chrono::steady_clock::time_point went_on_at;
  bool after_failure = false;
  // How many tracks in a row that going on started ended within a second:
  // a track that ends at once must not have the order download without end.
  int quick_ends = 0;
  // The track for which a readying was last begun: one per track.
  std::uint64_t readied_for = 0;
  Readying next;
  // The readying the sound went on to, and the track it became: its
  // worker's failure is then the current track's.
  std::uint64_t handed_over_attempt = 0;
  std::uint64_t handed_over_track = 0;
  QTimer* ready_timer = nullptr;  // wakes a few seconds before the end

  void went_on(std::uint64_t track, bool failed_before) {
    went_on_to = track;
    went_on_at = std::chrono::steady_clock::now();
    after_failure = failed_before;
  }
};

struct ChoiceRoom {
  // The current track was the play queue's head: the playing list's place
  // is the row that played before it, and the list goes on from there.
  bool current_from_queue = false;
  PlayedRows played;
  std::optional<StepForRows> waiting_for_rows;
  GoingOn going_on;
  std::mt19937 random{std::random_device{}()};
};

}  // namespace velmo
