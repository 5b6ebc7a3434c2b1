// Keeps what the listener set (AppState::listener) in the settings file:
// written a moment after the last change, so that dragging a bar writes
// once, and at exit whatever is still to be written.
#pragma once

#include <chrono>

#include "app/app_state.h"

namespace velmo {

// How long the settings stay unchanged before they are written.
inline constexpr std::chrono::milliseconds kSettingsQuiet{500};

// Writes the settings kSettingsQuiet after this call, unless another call
// comes first. Nothing is written when state.settings_path is empty.
void keep_settings_soon(AppState& state);

// Writes the settings now if a write is still to come: at exit.
void keep_pending_settings(AppState& state);

// Writes the settings now.
void keep_settings(AppState& state);

}  // namespace velmo
