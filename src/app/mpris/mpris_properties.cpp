/*
 * Turns the application state and the sound's state into the values that MPRIS expects. Nothing is
 * kept between calls: each value is worked out afresh from the state and the player.
 * changing_player_properties() gathers the other answers into one map, so a change signal built
 * from it agrees with what a property read gives at that moment.
 */
#include "app/mpris/mpris_properties.h"

#include <QStringList>

#include "app/band/play_order_bus.h"
#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/choice/sequence.h"
#include "app/library/favourite.h"
#include "playback/player.h"
#include "service/lrc.h"

namespace velmo {

namespace {

// Plain ASCII ranges, independent of the locale; the bytes of a non-ASCII UTF-8 character fail
// them all.
bool path_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

QString playback_status() {
  switch (player::sound_state()) {
    case player::SoundState::playing:
      return "Playing";
    case player::SoundState::paused:
      return "Paused";
    case player::SoundState::stopped:
      break;
  }
  return "Stopped";
}

QDBusObjectPath track_object_path(const TrackId& rid) {
  // An element of an object path holds only these characters.
  std::string element;
  for (char c : rid.text) {
    if (path_character(c)) element += c;
  }
  // An object path may not end in a slash, so an id with no usable character, such as "--", still
  // gets an element. An id "a-b" becomes "ab".
  if (element.empty()) element = "unknown";
  return QDBusObjectPath(QString::fromStdString("/org/velmo/track/" + element));
}

QVariantMap track_metadata(const AppState& state) {
  if (!state.current) return {};
  const CurrentTrack& track = *state.current;
  // The track id must travel as an object path, not a string, hence fromValue; xesam:artist is a
  // list by definition, even for one name.
  QVariantMap metadata{
      {"mpris:trackid", QVariant::fromValue(track_object_path(track.rid))},
      {"xesam:title", QString::fromStdString(track.name)},
      {"xesam:artist", QStringList{QString::fromStdString(track.artist)}},
  };
  if (!track.pic120.empty()) metadata.insert("mpris:artUrl", QString::fromStdString(track.pic120));
  if (!track.album.empty()) metadata.insert("xesam:album", QString::fromStdString(track.album));
  // ♥: a favourite is rated the most, any other track the least.
  metadata.insert("xesam:userRating", current_is_favourite(state) ? 1.0 : 0.0);
  if (const auto length = track_length(state)) {
    // The count is in microseconds, sent as a 64-bit integer: 180 seconds give 180000000.
    metadata.insert("mpris:length", static_cast<qlonglong>(length->count()));
  }
  // The whole text, once: the current line would make every line a change.
  if (!state.lyrics.lrc.empty()) {
    metadata.insert("xesam:asText", QString::fromStdString(lrc_for_listeners(state.lyrics.lrc)));
  }
  return metadata;
}

bool can_play(const AppState& state) { return state.current.has_value(); }

// Both tests are needed: a stopped track can still have a length, the one the service gave.
bool can_seek(const AppState& state) {
  return player::sound_state() != player::SoundState::stopped && track_length(state).has_value();
}

// The keys must match the property names MprisPlayer declares. Position is left out, since MPRIS
// does not signal its steady advance.
QVariantMap changing_player_properties(const AppState& state) {
  return {
      {"LoopStatus", loop_status(state.play_order.order)},
      {"Shuffle", shuffles(state.play_order.order)},
      {"PlaybackStatus", playback_status()},
      {"Metadata", track_metadata(state)},
      {"CanPlay", can_play(state)},
      {"CanGoNext", can_go_next(state)},
      {"CanGoPrevious", can_go_previous(state)},
      {"CanSeek", can_seek(state)},
      {"Volume", volume_fraction(state)},
  };
}

}  // namespace velmo
