// The player's two folders on Windows, fixed since the player's first home.
// Free of Qt, so that the Windows build of the layers below the window can
// test them under Wine.
#pragma once

namespace velmo {

inline constexpr const wchar_t* kWindowsPlaybackCache = LR"(C:\music_back_file)";
inline constexpr const wchar_t* kWindowsDownloads = LR"(D:\Download music)";

}  // namespace velmo
