// Turning a row of the result list into sound.
#pragma once

#include <string>

#include "app/core/app_state.h"

namespace velmo {

// The rows ▶|, |◀ and going on may step to: those loaded into the list as
// it stands (▶| on the last of them goes nowhere, by design:
// TransportTest.NoStepBeforeTheFirstRowOrAfterTheLastOne).
int rows_to_step_through(const AppState& state);
bool row_to_step_to(const AppState& state, int row);

// Handler of a left double-click on the result list.
void click_1(AppState& state);

// Looks up row `number`, makes it the current track, shows it, starts a
// playback worker and tells that it was chosen (app/core/notices.h). Throws
// std::runtime_error when the look-up fails; then nothing has changed.
void play_num(AppState& state, int number);

// Plays row `row` and makes it the current row, only if the look-up
// succeeds; writes the row. Throws as play_num does.
void step_to(AppState& state, int row);

// Starts a playback worker for the current track, which must be set: it
// plays from its beginning. Shows || and clears AppState::stopped. Its
// address was looked up for an earlier play and may have expired since: the
// worker then looks it up once more.
void start_current_track(AppState& state);

// The worker of track `track` (AppState::tracks_started) failed, or its
// decoder gave up: once nothing plays, the button offers to play it again,
// unless the play order moves on. An entry point, from a worker's report.
void track_stopped(AppState& state, std::uint64_t track);

// The MP3 address of `track`, waited for with the window alive
// (app/core/wait.h). Throws std::runtime_error.
std::string printList(AppState& state, const ChosenTrack& track);

}  // namespace velmo
