// What the MPRIS player interface tells about the player: read from the
// application state and the sound, for the interface's properties and for
// the change signals that follow them.
#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>
#include "app/choice/sequence.h"

#include "app/core/app_state.h"

namespace velmo {

// "Playing", "Paused" or "Stopped", as the sound is now.
QString playback_status();

// The current track's id as a D-Bus object path under /org/velmo/track/.
QDBusObjectPath track_object_path(const TrackId& rid);

// mpris:trackid, xesam:title, xesam:artist, mpris:artUrl and, once known,
// mpris:length (microseconds) and xesam:asText (its lyrics as LRC text) of
// the current track; empty before any track.
QVariantMap track_metadata(const AppState& state);

// Whether Play has a track to play: one has been chosen.
bool can_play(const AppState& state);

// Whether ▶| and |◀ would step to another row now: the sequencer's
// can_go_next and can_go_previous (app/choice/sequence.h).

// Whether a track is loaded (playing or paused) with a length to seek in.
bool can_seek(const AppState& state);

// The player interface's properties that change, by their D-Bus names.
QVariantMap changing_player_properties(const AppState& state);

}  // namespace velmo
