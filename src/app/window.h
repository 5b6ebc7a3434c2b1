// The main window: every widget is created, placed and connected here.
#pragma once

#include "app/app_state.h"

namespace velmo {

// Creates root and its controls in order, connects each control to its
// handler and puts the real information box into state.show_info.
void build_window(AppState& state);

}  // namespace velmo
