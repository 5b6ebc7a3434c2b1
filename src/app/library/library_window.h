// 我的音乐: the library's own window, beside the main one, which keeps its
// geometry. It lists the favourites, the queue, the recently played and the
// own lists, and shows a list's rows to play, arrange and change.
#pragma once

#include <QRect>
#include <vector>

#include "app/core/app_state.h"

class QMenu;

namespace velmo {

// Builds the band's 我的音乐 button into the right half of `area`, with its
// key (Ctrl+B). The window itself is made when first opened.
std::vector<QWidget*> build_library_button(AppState& state, QWidget* window, const QRect& area);

// The button's and the key's handler: opens the window, or raises it.
void open_library_window(AppState& state);

// The window shows list `id` (kSearchHistory: the search history), if it is made.
void show_library_list(AppState& state, library::ListId id);

// The listener closed the window itself: its place is kept.
void library_window_closed(AppState& state);

// 加入列表 in a row menu: a submenu of the own lists, and 新建列表…, into which
// `tracks` go.
void add_to_list_menu(AppState& state, QMenu* menu, const std::vector<Track>& tracks);

}  // namespace velmo
