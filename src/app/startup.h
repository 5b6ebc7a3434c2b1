// Start-up of the player: settings, folders, the window, the event loop.
#pragma once

#include <functional>

namespace velmo {

// Exit statuses of start-up failures.
inline constexpr int kExitBadSetting = 2;
inline constexpr int kExitStartupFailed = 1;

struct AppState;

// The whole program. `on_shown` runs once the window is shown, before the
// event loop starts (a seam for tests that drive the real program). Returns
// the exit status of a failed start; after the event loop the process ends
// from here.
int run_player(int argc, char** argv, const std::function<void(AppState&)>& on_shown = {});

}  // namespace velmo
