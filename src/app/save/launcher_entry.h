// A save's progress on the desktop's launcher (KDE's task manager, GNOME's
// docks): com.canonical.Unity.LauncherEntry's Update signal on the session
// bus, for velmo-player.desktop.
#pragma once

#include <QDBusConnection>

#include "app/core/app_state.h"

namespace velmo {

inline constexpr char kLauncherUri[] = "application://velmo-player.desktop";

// From now on every change of a save's progress goes out on `bus`: its
// `progress` (0 to 1) and `progress-visible`, false once the save ends.
void offer_launcher_progress(AppState& state, QDBusConnection bus);

// On the session bus, when DBUS_SESSION_BUS_ADDRESS names one.
void offer_launcher_progress(AppState& state);

}  // namespace velmo
