// Saving tracks into the download folder: the selected rows, else the
// current track, one at a time on a thread of their own while the window
// goes on; their progress under 下载, the box at the end.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

#include "app/core/app_state.h"

namespace velmo {

// Builds bottonDownload into `window`, with Esc, and has the addresses of
// chosen tracks noted. Returns the button for the tab order.
std::vector<QWidget*> build_save(AppState& state, QWidget* window);

// Builds the progress indicator into `area`: made after the band, so that
// it is read after it.
void build_save_progress(AppState& state, QWidget* window, const QRect& area);

void download(AppState& state);     // command of bottonDownload and of the list's 下载
void cancel_save(AppState& state);  // Esc and the list's 取消下载: the row being saved leaves no file

bool save_under_way(const AppState& state);

// Whether the save thread has ended every save handed to it (a test's end
// waits for it, as for the playback workers).
bool save_thread_idle();

}  // namespace velmo
