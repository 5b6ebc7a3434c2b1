// Turning a row of the result list into sound.
#pragma once

#include <string>

#include "app/app_state.h"

namespace velmo {

// Handler of a left double-click on the result list.
void click_1(AppState& state);

// Looks up row `number`, makes it the current track, shows it and starts a
// playback worker. Throws std::runtime_error when the look-up fails; then
// nothing has changed.
void play_num(AppState& state, int number);

// Plays row `row` and makes it the current row, only if the look-up
// succeeds; writes the row. Throws as play_num does.
void step_to(AppState& state, int row);

// Starts a playback worker for the current track, which must be set: it
// plays from its beginning. Shows || and clears AppState::stopped.
void start_current_track(AppState& state);

// The MP3 address of row `num`, waited for with the window alive
// (app/wait.h). Throws std::runtime_error, also for a row outside the result
// list.
std::string printList(AppState& state, int num);

}  // namespace velmo
