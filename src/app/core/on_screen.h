// Keeping a window of the player's own inside the screen it stands on.
#pragma once

class QWidget;

namespace velmo {

// Pulls `window` back inside the available area of the screen it is on
// (its owner's, while it has none of its own yet): beside a main window near
// the right edge, or with a monitor gone, it would stand partly off it.
void keep_on_screen(QWidget* window);

}  // namespace velmo
