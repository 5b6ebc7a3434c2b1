// The current track's lyrics: asked for beside its download on a thread of
// their own, kept beside the track in the playback cache, and shown in the
// lyrics window at the line the sound has reached. Playback never waits for
// them.
#pragma once

#include <QString>
#include <cstdint>

#include "app/app_state.h"

namespace velmo {

// What the lyrics window shows for a track without lyrics, or whose lyrics
// could not be had.
inline const QString kNoLyrics = "暂无歌词";

// Makes the thread lyrics are asked for on, unless it is made: at start-up,
// so that it is never made while the audio libraries load.
void prepare_lyrics_thread();

// Result row `number` is the current track, its download started: shows
// that its lyrics are not known yet, and asks for them on the lyrics thread,
// from the playback cache, else from the service. Asked only now, they stay
// out of the way of the look-up and the first bytes, which the first sound
// waits for. Those of an earlier choice still on their way are dropped.
// Their arrival, on the GUI thread, calls state.on_lyrics_change.
void ask_for_lyrics(AppState& state, int number);

// Whether nothing is being asked for or kept on the lyrics thread: its
// files in the playback cache are whole.
bool lyrics_thread_idle();

// Shows `outcome` as the current track's lyrics. No lyrics, or a failure,
// show kNoLyrics and write one diagnostic line: "lyrics <rid> none" or
// "lyrics <rid> failed: <why>". Lyrics from the service are kept in the
// playback cache.
void show_lyrics(AppState& state, LyricsOutcome outcome);

// Highlights the line the sound has reached, in the middle of the list, and
// shows it on the desktop bar; only while the lyrics window shows. Called
// wherever the position band follows the sound (app/position.h).
void follow_lyrics(AppState& state);

// As follow_lyrics, once the window has just been shown.
void follow_lyrics_afresh(AppState& state);

// The handler of a click on line `row` of the lyrics: seeks there, as the
// position bar does.
void seek_to_lyrics_line(AppState& state, int row);

}  // namespace velmo
