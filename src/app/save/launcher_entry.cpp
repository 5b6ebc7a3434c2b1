#include "app/save/launcher_entry.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <cstdlib>

#include "app/save/save_indicator.h"

namespace velmo {

namespace {

// Any path will do: the launcher goes by the application's URI.
const QString kLauncherPath = "/io/github/velmo/Velmo/LauncherEntry";

}  // namespace

void offer_launcher_progress(AppState& state, QDBusConnection bus) {
  state.save.progress_told.push_back([bus](const std::optional<SaveProgress>& progress) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kLauncherPath, "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties{{"progress-visible", progress.has_value()}};
    if (progress) properties.insert("progress", fraction_of_save(*progress));
    signal << QString(kLauncherUri) << properties;
    bus.send(signal);
  });
}

void offer_launcher_progress(AppState& state) {
  // Without an address libdbus would start a bus of its own (X11 autolaunch).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) offer_launcher_progress(state, bus);
}

}  // namespace velmo
