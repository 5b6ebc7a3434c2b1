// What the library window's controls, keys and row menu do: play a row,
// arrange and remove rows, make, rename and delete own lists, and search
// again from the history. Each is a handler (app/core/handler_guard.h) over
// what the window shows and selects.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/core/app_state.h"

class QMenu;
class QWidget;

namespace velmo {

// Whether the library takes changes: opened, and writable.
bool library_writable(const AppState& state);

// The list the window shows (kSearchHistory for the search history), or 0.
library::ListId shown_list(const AppState& state);
// The rows selected in the window's list, in the list's order, and their tracks.
std::vector<int> shown_selected_rows(const AppState& state);
std::vector<Track> shown_selected_tracks(const AppState& state);

// Double-click or Return: the row the listener is on plays, its list the
// playing list.
void play_shown_row(AppState& state);
// 移除 and Delete: the selected rows out of the list shown (for the
// favourites: out of the favourites).
void remove_shown_rows(AppState& state);
// Ctrl+↑ and Ctrl+↓: the selected rows of an own list or the queue one place up or down.
void move_shown_rows_up(AppState& state);
void move_shown_rows_down(AppState& state);
// A drag within the list: `entries` go before row `to`.
void drop_shown_rows(AppState& state, const std::vector<library::EntryId>& entries, int to);
void clear_shown_queue(AppState& state);

// 新建列表: asks for a name; the new list's id, none when the listener gave up.
std::optional<library::ListId> create_list(AppState& state, QWidget* parent);
void create_list_from_window(AppState& state);
// 新建列表… in 加入列表: a new list that `tracks` go into.
void create_list_with(AppState& state, QWidget* parent, const std::vector<Track>& tracks);
void rename_shown_list(AppState& state);
void delete_shown_list(AppState& state);

// The search history's page: the keyword picked is searched in the main
// window; 删除 takes it out; 清空 clears them all.
void search_again(AppState& state);
void remove_shown_search(AppState& state);
void clear_search_history(AppState& state);

// The menu of the selected rows, owned by `parent`: 播放, 下一首播放,
// 加入播放队列, 收藏 or 取消收藏, 加入列表 ▸, 移除.
QMenu* shown_rows_menu(AppState& state, QWidget* parent);

// "删除列表“<name>”（<n> 首）？"
QString delete_question(const library::ListInfo& list);

}  // namespace velmo
