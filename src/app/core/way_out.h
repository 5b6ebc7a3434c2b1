// The player's ways out: the last window closed, a Quit over the bus (which
// closes it), or the window closed while a handler waits, which ends the
// process inside the wait. Each runs the same steps, once: the rooms' own
// (the lyrics window's place, the bus's last message), then the settings
// still to be written.
#pragma once

#include <functional>

#include "app/core/app_state.h"

namespace velmo {

// Adds a step that runs on the way out, in the order added.
void on_way_out(AppState& state, std::function<void()> step);

// Runs the steps and writes the settings; later calls do nothing.
void take_way_out(AppState& state);

}  // namespace velmo
