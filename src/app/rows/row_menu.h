// The result list's context menu: 播放, 下载 and 复制歌名 for the rows
// selected, and 取消下载 while a save runs.
#pragma once

#include <QMenu>

#include "app/core/app_state.h"

namespace velmo {

// The menu as it stands now, owned by `parent`.
QMenu* row_menu(AppState& state, QWidget* parent);

// Opens row_menu where the list is right-clicked.
void build_row_menu(AppState& state);

// "歌名 - 歌手" of each selected row, a line each in the list's order, to the clipboard.
void copy_titles(AppState& state);

}  // namespace velmo
