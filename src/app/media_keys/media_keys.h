// The keyboard's media keys on Windows: play/pause, next and previous drive
// the player as its buttons do.
#pragma once

#include "app/core/app_state.h"

namespace velmo {

// From now on the keys reach the player two ways: as WM_APPCOMMAND while its
// window has the focus, and as global hot keys (RegisterHotKey) for those
// keys no other program holds. A key another program holds is named in one
// diagnostic line; the player goes on without it. Call once the window is
// shown.
void offer_media_keys(AppState& state);

}  // namespace velmo
