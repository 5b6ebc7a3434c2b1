#include "app/mpris/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "app/core/way_out.h"
#include "app/mpris/mpris_player.h"
#include "app/mpris/mpris_properties.h"
#include "app/mpris/mpris_root.h"
#include "app/mpris/typed_properties.h"

namespace velmo {

namespace {

const QString kBusName = "org.mpris.MediaPlayer2.Velmo";
const QString kObjectPath = "/org/mpris/MediaPlayer2";

// Sends PropertiesChanged for the player interface's properties that differ
// from what was last sent: Qt does not send it for adaptors.
class ChangeAnnouncer {
 public:
  ChangeAnnouncer(QDBusConnection bus, const AppState& state)
      : bus_(std::move(bus)), state_(state), sent_(changing_player_properties(state)) {}

  void announce() {
    const QVariantMap now = changing_player_properties(state_);
    QVariantMap changed;
    for (auto property = now.cbegin(); property != now.cend(); ++property) {
      if (sent_.value(property.key()) != property.value()) changed.insert(property.key(), property.value());
    }
    if (changed.isEmpty()) return;
    sent_ = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString(kMprisPlayerInterface) << changed << QStringList();
    bus_.send(signal);
  }

 private:
  QDBusConnection bus_;
  const AppState& state_;
  QVariantMap sent_;
};

bool own_bus_name(QDBusConnection& bus) {
  return bus.registerService(kBusName) ||
         bus.registerService(kBusName + ".instance" + QString::number(QCoreApplication::applicationPid()));
}

}  // namespace

void offer_mpris(AppState& state) {
  // Without an address libdbus would start a bus of its own (X11
  // autolaunch) that outlives the player.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;

  // Adaptors are exported through the object they adapt, which owns them.
  auto* host = new QObject(state.widgets.root.get());
  new MprisRoot(host, state);
  auto* player_interface = new MprisPlayer(host, state);
  new TypedProperties(host, bus);
  if (!bus.registerObject(kObjectPath, host) || !own_bus_name(bus)) {
    bus.unregisterObject(kObjectPath);
    delete host;
    return;
  }

  // Messages leave from Qt's bus thread, and the process ends right after
  // the way out: a round trip to the bus first sees the last of them (the
  // reply to Quit) out.
  on_way_out(state, [bus] {
    constexpr int kAtMostMs = 1000;  // a bus that does not answer does not hold the exit up for long
    bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus.Peer", "Ping"),
             QDBus::Block, kAtMostMs);
  });

  auto announcer = std::make_shared<ChangeAnnouncer>(bus, state);
  state.notices.changed.push_back([announcer] { announcer->announce(); });
  // The interface lives as long as the window that owns its host.
  state.notices.seeked.push_back([player_interface] { player_interface->announce_seek(); });
}

}  // namespace velmo
