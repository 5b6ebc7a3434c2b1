// Going on by itself: what the sequencer puts after a track plays once that
// track has ended, readied a few seconds before its end so that the sound
// goes on without a gap. Its state is GoingOn (app/choice/choice_state.h).
//
// The rule for a command while a readying is in flight: the listener's
// command wins. Whatever makes a track current (a double-click, ▶|, |◀, the
// bus) leaves the readying behind: its look-up's answer, on its way on a
// thread of its own, finds another track current and is dropped; a track
// already queued is dropped by the player (player::play). A change of the
// play order, and a new search while the search's list plays, drop it too
// (drop_readied), and what follows is readied anew from the order and the
// rows as they are then.
#pragma once

#include <cstdint>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// Has going on follow every command and change of the sound (the first of
// the settle step), a worker's failure, and rows that arrive for a step.
void build_going_on(AppState& state, QWidget* window);

// Part of the settle step: once the track chosen last has played to its
// end, plays what the order puts next. A failure moves on at most once more,
// then stops with one line on stderr; so do two tracks in a row that it
// started and that ended within a second. Waits for a handler that is
// waiting: its own end settles again.
void go_on_at_end(AppState& state);

// The worker of track `track` failed and nothing plays: if going on started
// it, and not already after a failure, moves on once more.
void go_on_after_failure(AppState& state, std::uint64_t track);

// What was readied to follow no longer does: the order or the rows changed.
void drop_readied(AppState& state);

}  // namespace velmo
