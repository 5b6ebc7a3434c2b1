// The player's id on the desktop: its launcher, metainfo and icons are named
// after it, and so are the window (on Wayland) and its media controls entry.
#pragma once

namespace velmo {

inline constexpr char kApplicationId[] = "io.github.velmo.Velmo";

}  // namespace velmo
