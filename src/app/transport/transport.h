// The play/pause toggle and the previous and next buttons.
#pragma once

#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// Builds bottonUp, bottonPlay, bottonDown and the now-playing label into
// `window`, with Space and Ctrl+←/→. The entry takes Space, Ctrl+←/→ and
// letters for itself (Qt lets a line edit override shortcuts), so those act
// only from the list, a button or the band; a focused button still answers
// Return. Returns the buttons for the tab order.
std::vector<QWidget*> build_transport(AppState& state, QWidget* window);

void play(AppState& state);  // command of bottonPlay
// The toggle for a caller that is not looking at the window (the desktop's
// media controls): it never opens a box, so with no track chosen or an empty
// entry it does nothing.
void play_unseen(AppState& state);
// Halts the sound and shows ▶; the toggle then plays the current track again
// from its beginning. Like every handler, it does nothing during a wait.
void stop(AppState& state);
void up_song(AppState& state);    // command of bottonUp
void down_song(AppState& state);  // command of bottonDown

}  // namespace velmo
