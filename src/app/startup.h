// Start-up of the player: settings, folders, the window, the event loop.
#pragma once

#include <filesystem>

namespace velmo {

// Exit statuses of start-up failures.
inline constexpr int kExitBadSetting = 2;
inline constexpr int kExitStartupFailed = 1;

// Leaves no playback cache folder behind: creates it if it is missing, then
// removes it with everything in it. Throws std::filesystem::filesystem_error.
void remove_playback_cache(const std::filesystem::path& folder);

// The whole program: returns the process's exit status.
int run_player(int argc, char** argv);

}  // namespace velmo
