/*
 * Answers the desktop's requests to raise or close the window, and gives the player's name and
 * launcher id.
 */
#include "app/mpris/mpris_root.h"

#include <QWidget>

#include "app/core/desktop_id.h"

namespace velmo {

MprisRoot::MprisRoot(QObject* host, AppState& state) : QDBusAbstractAdaptor(host), state_(state) {}

QString MprisRoot::identity() const { return "Velmo"; }

QString MprisRoot::desktop_entry() const { return kApplicationId; }

void MprisRoot::Raise() {
  QWidget* root = state_.widgets.root.get();
  // Clears only the minimized bit, so a maximized window comes back maximized; show() alone would
  // leave it minimized.
  root->setWindowState(root->windowState() & ~Qt::WindowMinimized);
  root->show();
  root->raise();
  root->activateWindow();
}

void MprisRoot::Quit() {
  // After the reply: closing the last window ends the process.
  QMetaObject::invokeMethod(
      this, [this] { state_.widgets.root->close(); }, Qt::QueuedConnection);
}

}  // namespace velmo
