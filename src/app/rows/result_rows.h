// The list box of the search's rows: built at its pixels, its double-click
// and Return, the highlight that follows the current track when this list is
// the playing one, and whether its selection is the listener's own pick.
#pragma once

#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// Builds `text` into `window`, with its commands. Returns it for the tab
// order.
std::vector<QWidget*> build_result_rows(AppState& state, QWidget* window);

// The rows 下载 saves: those the listener picked since the current track was
// chosen, in the list's order; none when the selection is a double-click's
// or the highlight's.
std::vector<int> picked_rows(const AppState& state);

}  // namespace velmo
