// The current track's lyrics: asked for once its download has started, on
// threads of their own, read and parsed there, kept beside the track in the
// playback cache, and shown in the lyrics window at the line the sound has
// reached. Playback never waits for them.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app_state.h"

namespace velmo {

// What the lyrics window shows for a track without lyrics, or whose lyrics
// could not be had.
inline const QString kNoLyrics = "暂无歌词";

// What asking for a track's lyrics brought, parsed off the GUI thread.
struct LyricsOutcome {
  std::string lrc;                     // empty: the service has none
  std::vector<LyricLine> lines;        // lrc's lines
  bool kept = false;                   // read from the playback cache, not asked for
  std::optional<std::string> failure;  // why none could be had
};

// `track` is the current track, its download started: shows that its lyrics
// are not known yet, and asks for them on a lyrics thread, from the playback
// cache, else from the service. Asked only now, they stay out of the way of
// the look-up and the first bytes, which the first sound waits for. Those of
// an earlier choice still on their way are dropped, and never hold these
// up. Their arrival, on the GUI thread, is told (app/core/notices.h). The
// first lyrics thread is made here, not at start-up: a download has started,
// so the audio libraries, whose loading would hold up a new thread, have
// loaded.
void ask_for_lyrics(AppState& state, const ChosenTrack& track);

// Shows `outcome` as the current track's lyrics. No lyrics, or a failure,
// show kNoLyrics and write one diagnostic line: "lyrics <rid> none" or
// "lyrics <rid> failed: <why>". Lyrics from the service are kept in the
// playback cache; the "kept" event follows once they are whole there.
void show_lyrics(AppState& state, LyricsOutcome outcome);

// Puts the current track's lines into the lyrics window's list, none
// highlighted; nothing while the window is not made yet.
void fill_lyrics_list(AppState& state);

// Highlights the line the sound has reached, in the middle of the list, and
// shows it on the desktop bar; only while the lyrics window shows. Wakes
// again when the next line starts. Part of the settle step.
void follow_lyrics(AppState& state);

// As follow_lyrics, once the window has just been shown.
void follow_lyrics_afresh(AppState& state);

// The handler of a click on line `row` of the lyrics: seeks there, as the
// position bar does.
void seek_to_lyrics_line(AppState& state, int row);

}  // namespace velmo
