// The play/pause toggle and the previous and next buttons.
#pragma once

#include "app/app_state.h"

namespace velmo {

void play(AppState& state);       // command of bottonPlay
void up_song(AppState& state);    // command of bottonUp
void down_song(AppState& state);  // command of bottonDown

}  // namespace velmo
