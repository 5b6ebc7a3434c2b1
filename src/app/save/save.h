// Saving tracks into the download folder: the selected rows, else the
// current track, one at a time on a thread of their own while the window
// goes on; their progress under 下载, the box at the end.
#pragma once

#include <QRect>
#include <QWidget>

#include "app/core/app_state.h"

namespace velmo {

// The indicator in `area`, Esc, and the addresses of chosen tracks noted.
void build_save(AppState& state, QWidget* window, const QRect& area);

void download(AppState& state);     // command of bottonDownload and of the list's 下载
void cancel_save(AppState& state);  // Esc and the list's 取消下载: the row being saved leaves no file

bool save_under_way(const AppState& state);

// Whether the save thread has ended every save handed to it (a test's end
// waits for it, as for the playback workers).
bool save_thread_idle();

}  // namespace velmo
