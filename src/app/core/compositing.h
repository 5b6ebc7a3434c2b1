// Whether the desktop composites windows, so that a translucent window
// shows what lies beneath it. Without a compositor a translucent window is
// drawn on black, or not at all.
#pragma once

namespace velmo {

// Windows' desktop always composites, as Wayland's do; on X11 a compositing
// manager owns the screen's _NET_WM_CM_S<n> selection; any other platform
// (offscreen among them) is taken to have none.
bool desktop_composites();

}  // namespace velmo
