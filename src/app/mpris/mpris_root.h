// The MPRIS root interface: the desktop raises or quits the player and reads
// its name and launcher.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

#include "app/core/app_state.h"

namespace velmo {

class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ yes CONSTANT)
  Q_PROPERTY(bool CanRaise READ yes CONSTANT)
  Q_PROPERTY(bool HasTrackList READ no CONSTANT)
  Q_PROPERTY(QString Identity READ identity CONSTANT)
  Q_PROPERTY(QString DesktopEntry READ desktop_entry CONSTANT)
  Q_PROPERTY(QStringList SupportedUriSchemes READ none CONSTANT)
  Q_PROPERTY(QStringList SupportedMimeTypes READ none CONSTANT)

 public:
  // `host` is the object exported at the MPRIS path; it owns the adaptor.
  MprisRoot(QObject* host, AppState& state);

  bool yes() const { return true; }
  bool no() const { return false; }
  QString identity() const;
  QString desktop_entry() const;
  QStringList none() const { return {}; }

 public slots:
  void Raise();
  void Quit();

 private:
  AppState& state_;
};

}  // namespace velmo
