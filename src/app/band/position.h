// Where the track is: the band below the list with the elapsed time, the
// position bar and the total time, and the seeks made from it, from the
// arrow keys and from the bus.
#pragma once

#include <QRect>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// How far ← and → move.
inline constexpr std::chrono::seconds kSeekStep{5};

// "m:ss", "h:mm:ss" from an hour on, "--:--" when not known.
QString clock_text(std::optional<std::chrono::microseconds> time);

// The current track's length: the stream's once it has the whole file, else
// the service's, else the stream's estimate; none before a track is chosen
// or while nothing tells it.
std::optional<std::chrono::microseconds> track_length(const AppState& state);

// Builds the elapsed time, the position bar and the total time into `area`
// of `window`, with the seek keys, and has the band follow the sound after
// every command and change of the sound. Returns the bar, for the tab order.
std::vector<QWidget*> build_position(AppState& state, QWidget* window, const QRect& area);

// Shows where the track is in the band, and sets its timer while something
// plays or downloads (only then does the place move): just after the next
// second of the sound turns, and every half second until the stream has the
// whole file and its length; a change of the length shown is told
// (app/core/notices.h). Writes the diagnostic line "length <url> <decoded s>
// <service s>" once per track when its decoded length differs from the
// service's by more than 5 s: a preview clip may have been served in place
// of the track. Part of the settle step, and run on the timer.
void follow_position(AppState& state);

// Moves the current track to `place`, clamped to [0, length]; the end ends
// it. Does nothing before the length is known or when nothing is loaded.
// Tells of the seek (app/core/notices.h).
void seek_to(AppState& state, std::chrono::microseconds place);

// The keys' handlers: kSeekStep back or forward.
void seek_back(AppState& state);
void seek_forward(AppState& state);

// The bar's handler: seeks to where the bar's knob stands.
void seek_to_bar(AppState& state);

}  // namespace velmo
