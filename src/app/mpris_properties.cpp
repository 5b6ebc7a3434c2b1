/*
 * Translates between the player's state and the MPRIS player interface's values. Most functions
 * only read, building each value from the application state and the sound when called. LoopStatus
 * and Shuffle are two views of the one PlayOrder: loop_status and shuffles derive them, and
 * order_for_loop_status and order_for_shuffle turn a written value back into an order, which they
 * return without storing it.
 */
#include "app/mpris_properties.h"

#include <QStringList>

#include "app/play_order.h"
#include "app/position.h"
#include "app/volume.h"
#include "playback/player.h"
#include "service/result_list.h"

namespace velmo {

namespace {

// Rows 0 to 29 of the result list as it stands now.
bool row_to_step_to(const AppState& state, int row) {
  // With 12 results row 11 passes and row 12 does not; in a longer list the page limit ends it at
  // row 29.
  return row >= 0 && row < kRowsPerPage && static_cast<std::size_t>(row) < state.results.size();
}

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
  // Reached for stopped, and also for a value outside the enumerators, so a string is returned in
  // each case.
  return "Stopped";
}

QDBusObjectPath track_object_path(const TrackId& rid) {
  // An element of an object path holds only these characters.
  std::string element;
  for (char c : rid.text) {
    if (path_character(c)) element += c;
  }
  if (element.empty()) element = "unknown";
  return QDBusObjectPath(QString::fromStdString("/org/velmo/track/" + element));
}

QVariantMap track_metadata(const AppState& state) {
  if (!state.current) return {};
  const CurrentTrack& track = *state.current;
  QVariantMap metadata{
      {"mpris:trackid", QVariant::fromValue(track_object_path(track.rid))},
      {"xesam:title", QString::fromStdString(track.name)},
      {"xesam:artist", QStringList{QString::fromStdString(track.artist)}},
  };
  if (!track.pic120.empty()) metadata.insert("mpris:artUrl", QString::fromStdString(track.pic120));
  if (const auto length = track_length(state)) {
    metadata.insert("mpris:length", static_cast<qlonglong>(length->count()));
  }
  // The whole text, once: the current line would make every line a change.
  if (!state.lyrics.lrc.empty()) metadata.insert("xesam:asText", QString::fromStdString(state.lyrics.lrc));
  return metadata;
}

bool can_play(const AppState& state) { return state.current.has_value(); }

// Shuffled, ▶| takes any row and |◀ the one that played before.
bool can_go_next(const AppState& state) {
  if (shuffles(state.play_order.order)) return state.number && row_to_step_to(state, 0);
  // On row 29 this asks for row 30 and gives false, also under loop_list: wrapping to the first
  // row is not counted here.
  return state.number && row_to_step_to(state, *state.number + 1);
}

bool can_go_previous(const AppState& state) {
  if (shuffles(state.play_order.order)) return state.number && row_played_before(state).has_value();
  return state.number && row_to_step_to(state, *state.number - 1);
}

bool can_seek(const AppState& state) {
  // The length alone is not enough: track_length can fall back on the service's duration while the
  // sound is stopped.
  return player::sound_state() != player::SoundState::stopped && track_length(state).has_value();
}

// Five orders share three words, so the word does not tell the order: once and in_turn both read
// "None", loop_list and shuffle both "Playlist".
QString loop_status(PlayOrder order) {
  switch (order) {
    case PlayOrder::once:
    case PlayOrder::in_turn:
      break;
    case PlayOrder::loop_list:
    case PlayOrder::shuffle:
      return "Playlist";
    case PlayOrder::repeat_track:
      return "Track";
  }
  return "None";
}

bool shuffles(PlayOrder order) { return order == PlayOrder::shuffle; }

// Gives the order a written LoopStatus leads to, or nullopt for a word other than these three,
// matched with case.
std::optional<PlayOrder> order_for_loop_status(PlayOrder order, const QString& status) {
  if (status != "None" && status != "Playlist" && status != "Track") return std::nullopt;
  // Writing back the word already shown keeps the order: "Playlist" while shuffling stays shuffle,
  // and "None" under once stays once. Without this test they would become loop_list and in_turn.
  if (status == loop_status(order)) return order;
  if (status == "Playlist") return PlayOrder::loop_list;
  if (status == "Track") return PlayOrder::repeat_track;
  return PlayOrder::in_turn;
}

// Switching off leaves shuffle for in_turn, as the order before it is not known here; any other
// order stays, so repeat_track with false is still repeat_track.
PlayOrder order_for_shuffle(PlayOrder order, bool on) {
  if (on) return PlayOrder::shuffle;
  return shuffles(order) ? PlayOrder::in_turn : order;
}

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
