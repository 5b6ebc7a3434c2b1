// How loud the player plays: the mute button and the volume bar in the band
// below the list, their keys, the listener's choice kept across runs, and the
// volume the desktop's media controls read and write.
#pragma once

#include <QRect>
#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// How far Ctrl+↑ and Ctrl+↓ move the volume, in percent.
inline constexpr int kVolumeStep = 5;

// Builds the mute button and the volume bar into `area` of `window`, with
// their keys, from the kept settings, and has the player play at that
// volume. Returns the controls in their tab order.
std::vector<QWidget*> build_volume(AppState& state, QWidget* window, const QRect& area);

// Shows the listener's volume and mute on the controls and has the player
// play at it.
void follow_volume(AppState& state);

// The mute button's and M's handler: silent, or back to the volume as it was.
void toggle_mute(AppState& state);

// Ctrl+↑ and Ctrl+↓: kVolumeStep louder or quieter, within 0 to 100 %.
void volume_up(AppState& state);
void volume_down(AppState& state);

// The volume bar's handler: the volume where the bar stands.
void volume_to_bar(AppState& state);

// The volume as the desktop's media controls see it: 0.0 to 1.0 as the bar
// stands, 0.0 while muted.
double volume_fraction(const AppState& state);

// A volume from the desktop's media controls: below 0 taken as 0, above 1
// as 1, and a value that is no number ignored.
void set_volume_fraction(AppState& state, double fraction);

}  // namespace velmo
