// The MPRIS player interface: media keys and the desktop's player controls
// press the player's own buttons, and read what plays.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <functional>

#include "app/core/app_state.h"

namespace velmo {

inline constexpr char kMprisPlayerInterface[] = "org.mpris.MediaPlayer2.Player";  // as named below

class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playback_status)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Rate READ one WRITE keep_rate)
  Q_PROPERTY(double MinimumRate READ one CONSTANT)
  Q_PROPERTY(double MaximumRate READ one CONSTANT)
  Q_PROPERTY(double Volume READ volume WRITE set_volume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(QString LoopStatus READ loop_status WRITE set_loop_status)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE set_shuffle)
  Q_PROPERTY(bool CanGoNext READ can_go_next)
  Q_PROPERTY(bool CanGoPrevious READ can_go_previous)
  Q_PROPERTY(bool CanPlay READ can_play)
  Q_PROPERTY(bool CanPause READ yes CONSTANT)
  Q_PROPERTY(bool CanSeek READ can_seek)
  Q_PROPERTY(bool CanControl READ yes CONSTANT)

 public:
  // `host` is the object exported at the MPRIS path; it owns the adaptor.
  MprisPlayer(QObject* host, AppState& state);

  QString playback_status() const;
  QVariantMap metadata() const;
  double one() const { return 1.0; }
  // The player plays at one rate only: MinimumRate and MaximumRate say so,
  // and a new rate is ignored, as MPRIS allows.
  void keep_rate(double) {}
  // 0.0 to 1.0, as the volume bar stands (0.0 while muted); a write moves
  // the bar, clamped to that range.
  double volume() const;
  void set_volume(double volume);
  qlonglong position() const;
  // The play order (app/band/play_order.h). A LoopStatus it does not know is
  // ignored.
  QString loop_status() const;
  void set_loop_status(const QString& status);
  bool shuffle() const;
  void set_shuffle(bool on);
  bool can_play() const;
  bool can_go_next() const;
  bool can_go_previous() const;
  bool can_seek() const;
  bool yes() const { return true; }

  // Tells the bus where the track is now that it has been sought in.
  void announce_seek();

 public slots:
  void PlayPause();
  void Play();
  void Pause();
  void Next();
  void Previous();
  void Stop();
  void Seek(qlonglong Offset);
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  void OpenUri(const QString& Uri);

 signals:
  void Seeked(qlonglong Position);

 private:
  // Runs `action` as an entry point (app/core/handler_guard.h), from the event
  // loop once the reply has gone out.
  void later(std::function<void()> action);

  AppState& state_;
};

}  // namespace velmo
