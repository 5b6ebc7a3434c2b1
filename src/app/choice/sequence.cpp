#include "app/choice/sequence.h"

#include "app/band/play_order.h"
#include "app/choice/playback_handlers.h"
#include "app/core/diagnostics.h"
#include "app/library/play_queue.h"
#include "app/search/next_page.h"

namespace velmo {

namespace {

// A listener who plays for days should not make the history grow for ever.
constexpr std::size_t kHistoryKept = 1000;

// Row `row` of the playing list has started to play: the history and the
// shuffle's round note it.
void note_played(AppState& state, int row) {
  ShuffleMemory& played = played_rows(state);
  if (played.history.empty() || played.history.back() != row) played.history.push_back(row);
  if (played.history.size() > kHistoryKept) played.history.erase(played.history.begin());
  played.round.insert(row);
}

const ShuffleMemory kNothingPlayed;

const ShuffleMemory& memory_of(const AppState& state) {
  const PlayedRows& played = state.choice.played;
  const TrackList& list = playing_list(state);
  return played.list == &list && played.contents == list.contents() ? played.memory : kNothingPlayed;
}

}  // namespace

TrackList& playing_list(const AppState& state) { return *playing_list_shared(state); }

std::shared_ptr<TrackList> playing_list_shared(const AppState& state) {
  return state.playing != nullptr ? state.playing : state.results;
}

ListExtent playing_extent(const AppState& state) {
  const TrackList& list = playing_list(state);
  ListExtent extent{static_cast<int>(list.size()), list.more_to_load(), queued_tracks(state), {}};
  if (list.library_list()) {
    for (int row = 0; row < extent.rows; ++row) {
      if (list.entry(row).unavailable) extent.unavailable.push_back(row);
    }
  }
  return extent;
}

ListPlace playing_place(const AppState& state) {
  return {state.number, state.playing == nullptr || current_row_of_these_rows(state)};
}

ShuffleMemory& played_rows(AppState& state) {
  PlayedRows& played = state.choice.played;
  const TrackList& list = playing_list(state);
  if (played.list != &list || played.contents != list.contents())
    played = PlayedRows{&list, list.contents(), {}};
  return played.memory;
}

void start_round(AppState& state) {
  ShuffleMemory& played = played_rows(state);
  played.round.clear();
  if (state.number && playing_list(state).has_row(*state.number)) played.round.insert(*state.number);
}

Step next_for(AppState& state, StepWhy why, ListPlace place) {
  const Step step =
      next_step(state.play_order.order, playing_extent(state), place, why, memory_of(state),
                [&state](std::size_t count) {
                  return std::uniform_int_distribution<std::size_t>(0, count - 1)(state.choice.random);
                });
  if (step.new_round) start_round(state);
  return step;
}

bool can_go_next(const AppState& state) {
  return velmo::can_go_next(state.play_order.order, playing_extent(state), playing_place(state),
                            memory_of(state));
}

bool can_go_previous(const AppState& state) {
  return velmo::can_go_previous(state.play_order.order, playing_extent(state), playing_place(state),
                                memory_of(state));
}

void step_next(AppState& state) {
  const Step step = next_for(state, StepWhy::button, playing_place(state));
  switch (step.kind) {
    case Step::Kind::row:
      step_to(state, step.row);
      break;
    case Step::Kind::load_more:
      wait_for_rows(state, StepWhy::button);
      break;
    case Step::Kind::queue_head:
      play_queue_head(state);
      break;
    case Step::Kind::same_track:
    case Step::Kind::stay:
      break;  // no line for a press with nowhere to go
  }
}

void step_previous(AppState& state) {
  // From a track of the queue, back to the row that played before it.
  if (state.choice.current_from_queue && state.number && playing_list(state).has_row(*state.number))
    return step_to(state, *state.number);
  const std::optional<int> row =
      previous_row(state.play_order.order, playing_extent(state), playing_place(state), memory_of(state));
  if (!row) return;
  if (state.play_order.order != PlayOrder::shuffle) return step_to(state, *row);
  // The row gone back from leaves the history; the row played again is
  // its last entry once more, which playing it notes.
  std::vector<int>& history = played_rows(state).history;
  const std::vector<int> before = history;
  if (state.number && history.back() == *state.number) history.pop_back();
  try {
    step_to(state, *row);
  } catch (...) {
    history = before;
    throw;
  }
}

void wait_for_rows(AppState& state, StepWhy why) {
  state.choice.waiting_for_rows = StepForRows{why, state.tracks_started};
  ask_for_more_rows(state);
}

void note_chosen_row(AppState& state, const ChosenTrack& chosen) {
  if (chosen.row >= 0) note_played(state, chosen.row);  // a track of the queue is no row of the list
}

}  // namespace velmo
