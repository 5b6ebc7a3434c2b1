// The lyrics room's controls: the toggle in the band, the lyrics window with
// its two modes, their keys, and where the window stands across runs.
#pragma once

#include <QRect>
#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// Builds the toggle into `area` of `window`; the lyrics window beside it is
// made when first opened, placed and in the mode the settings keep. Has the
// lyrics asked for when a track is chosen and followed after every command
// and change of the sound. Returns the toggle, for the tab order.
std::vector<QWidget*> build_lyrics(AppState& state, QWidget* window, const QRect& area);

// The toggle's and L's handler: opens the lyrics window, or closes it.
void toggle_lyrics_window(AppState& state);

// Shift+L's handler: the window becomes the frameless, translucent desktop
// bar that stays on top, or the window again; opened if it was not.
void switch_lyrics_mode(AppState& state);

// The listener closed the window itself.
void lyrics_window_closed(AppState& state);

}  // namespace velmo
