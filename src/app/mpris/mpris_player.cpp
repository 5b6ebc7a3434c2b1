#include "app/mpris/mpris_player.h"

#include "app/band/play_order_bus.h"
#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/core/handler_guard.h"
#include "app/mpris/mpris_properties.h"
#include "app/transport/transport.h"
#include "playback/player.h"

#include <limits>

namespace velmo {

MprisPlayer::MprisPlayer(QObject* host, AppState& state) : QDBusAbstractAdaptor(host), state_(state) {
  setAutoRelaySignals(true);  // Seeked goes out on the bus
}

void MprisPlayer::announce_seek() { emit Seeked(player::position().count()); }

QString MprisPlayer::playback_status() const { return velmo::playback_status(); }

QVariantMap MprisPlayer::metadata() const { return track_metadata(state_); }

bool MprisPlayer::can_play() const { return velmo::can_play(state_); }

bool MprisPlayer::can_go_next() const { return velmo::can_go_next(state_); }

bool MprisPlayer::can_go_previous() const { return velmo::can_go_previous(state_); }

bool MprisPlayer::can_seek() const { return velmo::can_seek(state_); }

void MprisPlayer::later(std::function<void()> action) {
  // The caller, often the desktop's shell, gets its reply at once, whatever
  // the handler then does. Queued calls also keep the order in which the
  // commands came.
  QMetaObject::invokeMethod(
      this, [this, action = std::move(action)] { enter(state_, action); }, Qt::QueuedConnection);
}

// The caller is not looking at the window: these never open a box.
void MprisPlayer::PlayPause() {
  later([this] { play_unseen(state_); });
}

void MprisPlayer::Play() {
  later([this] {
    if (pause_resume(state_) == kPaused) play_unseen(state_);
  });
}

void MprisPlayer::Pause() {
  later([this] {
    if (pause_resume(state_) == kPlaying) play_unseen(state_);
  });
}

void MprisPlayer::Next() {
  later([this] { down_song(state_); });
}

void MprisPlayer::Previous() {
  later([this] { up_song(state_); });
}

void MprisPlayer::Stop() {
  later([this] { velmo::stop(state_); });
}

// Relative, in microseconds; seek_to clamps it to the track, and past its
// end ends it. Any offset counts, however large: the sum saturates.
void MprisPlayer::Seek(qlonglong Offset) {
  later([this, Offset] {
    qlonglong place = 0;
    if (__builtin_add_overflow(player::position().count(), Offset, &place)) {
      place = Offset > 0 ? std::numeric_limits<qlonglong>::max() : std::numeric_limits<qlonglong>::min();
    }
    seek_to(state_, std::chrono::microseconds(place));
  });
}

double MprisPlayer::volume() const { return volume_fraction(state_); }

void MprisPlayer::set_volume(double volume) {
  later([this, volume] { set_volume_fraction(state_, volume); });
}

// Microseconds into the track, as MPRIS counts. Not announced when it
// changes: it changes all the time, and listeners ask for it.
qlonglong MprisPlayer::position() const { return player::position().count(); }

QString MprisPlayer::loop_status() const { return velmo::loop_status(state_.play_order.order); }

bool MprisPlayer::shuffle() const { return shuffles(state_.play_order.order); }

// Taken as the order stands when the write's turn comes, after commands that
// came before it.
void MprisPlayer::set_loop_status(const QString& status) {
  later([this, status] { velmo::set_loop_status(state_, status); });
}

void MprisPlayer::set_shuffle(bool on) {
  later([this, on] { velmo::set_shuffle(state_, on); });
}

// For the track named only, and within it: a command meant for a track that
// has since been replaced, or outside it, is dropped.
void MprisPlayer::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  later([this, TrackId, Position] {
    if (!state_.current || track_object_path(state_.current->rid) != TrackId) return;
    const std::optional<std::chrono::microseconds> length = track_length(state_);
    if (!length || Position < 0 || Position > length->count()) return;
    seek_to(state_, std::chrono::microseconds(Position));
  });
}

// The player opens no addresses.
void MprisPlayer::OpenUri(const QString&) {}

}  // namespace velmo
