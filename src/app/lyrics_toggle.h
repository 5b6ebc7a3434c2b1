// Opening, closing and switching the lyrics window between its two modes,
// and where it stands across runs (the listener's settings file).
#pragma once

#include "app/app_state.h"

namespace velmo {

// The toggle's and L's handler: opens the lyrics window, or closes it.
void toggle_lyrics_window(AppState& state);

// Shift+L's handler: the window becomes the frameless, translucent desktop
// bar that stays on top, or the window again; opened if it was not.
void switch_lyrics_mode(AppState& state);

// The listener closed the window itself.
void lyrics_window_closed(AppState& state);

// Places the lyrics window, still hidden, and sets its mode, as the
// settings file keeps them.
void restore_lyrics_window(AppState& state);

// Keeps the window's place, size and mode in the settings file, leaving
// what else it holds as it is.
void remember_lyrics_window(AppState& state);

}  // namespace velmo
