// 设置: where saves go and where the library's backups go, and clearing the
// search history and the recently played. A window of its own, opened with
// Ctrl+, and from a row's menu; every value is a setting declared once here
// and kept through the settings keeper.
#pragma once

#include <filesystem>
#include <string>

#include "app/core/app_state.h"

namespace velmo {

// The word for a download folder that cannot be written.
inline const QString kFolderNotWritable = "无法写入这个文件夹，请另选一个";

// The download folder as the listener set it, taken into the state's
// folders, as the player starts.
void take_folder_settings(AppState& state);

// The window's key (Ctrl+,) in `window`.
void build_settings(AppState& state, QWidget* window);

// Where the library's backups go: the listener's folder, else `backups`
// beside the library file.
std::filesystem::path backup_folder(AppState& state);

// Opens the window, or raises it.
void open_settings_window(AppState& state);

// A download folder chosen: taken and kept when it can be written (made if
// missing), else refused with kFolderNotWritable and the folder stays.
// Returns whether it was taken.
bool choose_download_folder(AppState& state, const std::filesystem::path& folder);

// Why `folder` cannot take saves, or empty when it can: made if missing, and
// a file written into it and removed again.
std::string folder_refusal(const std::filesystem::path& folder);

}  // namespace velmo
