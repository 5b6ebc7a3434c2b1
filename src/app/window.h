// The main window: its own controls above the band, and the rooms (the band,
// the lyrics) each built into the place the layout hands it.
#pragma once

#include "app/core/app_state.h"

namespace velmo {

// Creates root and its controls in order, has each room build its own from
// the settings already opened (app/core/settings_keeper.h), connects each
// control to its handler and puts the real information box into
// state.show_info.
void build_window(AppState& state);

}  // namespace velmo
