// The sequencer (app/lists/sequencer.h) over the playing list: ▶| and |◀,
// and what the desktop is told of them. Going on by itself asks the same
// rule (app/choice/going_on.h).
#pragma once

#include <optional>

#include "app/core/app_state.h"

namespace velmo {

// The list the current row is a row of: the search's until a row is chosen.
TrackList& playing_list(const AppState& state);
std::shared_ptr<TrackList> playing_list_shared(const AppState& state);

ListExtent playing_extent(const AppState& state);
ListPlace playing_place(const AppState& state);

// What the sequencer remembers of the playing list's rows, afresh for other
// rows.
ShuffleMemory& played_rows(AppState& state);

// A new round of the shuffle, holding the current row.
void start_round(AppState& state);

// What follows `place` for `why`, the shuffle's pick made: a new round it
// starts is taken.
Step next_for(AppState& state, StepWhy why, ListPlace place);

bool can_go_next(const AppState& state);
bool can_go_previous(const AppState& state);

// ▶|: plays what the sequencer puts next; at the last loaded row of a list
// with more, asks for them and goes on once they arrive. Throws as play_num.
void step_next(AppState& state);

// |◀: plays the row before, or shuffling, the one that played before.
// Throws as play_num.
void step_previous(AppState& state);

// The chosen notice's part: the history and the shuffle's round note the row.
void note_chosen_row(AppState& state, const ChosenTrack& chosen);

// `why`'s step met the end of the rows loaded: it is taken again once more
// rows arrive, unless a track is made current before.
void wait_for_rows(AppState& state, StepWhy why);

}  // namespace velmo
