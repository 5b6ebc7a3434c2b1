// The player on the session bus as an MPRIS media player, so that media keys,
// the desktop's player controls and playerctl reach it.
#pragma once

#include "app/core/app_state.h"

namespace velmo {

// Exports the MPRIS interfaces at /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.Velmo (with ".instance<pid>" added when another
// player holds that name), and from then on announces every change of what
// they show. Without a session bus the player goes on without them, silently;
// without DBUS_SESSION_BUS_ADDRESS it does not look for one.
// Call once, after the window is built.
void offer_mpris(AppState& state);

}  // namespace velmo
