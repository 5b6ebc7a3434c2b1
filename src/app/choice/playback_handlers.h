// Turning a row of a track list into sound, and the one way a track becomes
// current.
#pragma once

#include <memory>
#include <string>

#include "app/core/app_state.h"

namespace velmo {

// Handler of a left double-click (or Return) on the result list.
void click_1(AppState& state);

// Looks up row `number` of the playing list, makes it the current track and
// starts a playback worker (make_current). Throws std::runtime_error when
// the look-up fails; then nothing has changed.
void play_num(AppState& state, int number);

// Whether the service still offers the track of row `row` of one of the
// listener's lists, as its look-up found: a row it no longer offers stays,
// marked, and the steps pass it over. Nothing for a search's row.
void mark_offered(AppState& state, TrackList& list, int row, bool offered);

// Plays row `row` and makes it the current row, only if the look-up
// succeeds; writes the row. Throws as play_num does.
void step_to(AppState& state, int row);

// How a track made current comes to sound.
enum class Sounding {
  start,      // a worker starts for it now
  gone_on_to  // the output has already gone on to it (a readied track)
};

// The one way a track becomes current, whichever way it was chosen: row
// `chosen.row` of `list`, or for a row below 0, the play queue's head, which
// leaves the playing list's place as it was; its MP3 is at `url`. Sets the chosen record, the
// current row, the label, the button (for a start), the diagnostic line,
// and tells the rooms (app/core/notices.h): the highlight follows, the
// lyrics are asked for, the history notes it.
void make_current(AppState& state, std::shared_ptr<TrackList> list, const ChosenTrack& chosen,
                  const std::string& url, Sounding sounding);

// Starts a playback worker for the current track, which must be set: it
// plays from its beginning. Shows || and clears AppState::stopped. Its
// address was looked up for an earlier play and may have expired since: the
// worker then looks it up once more.
void start_current_track(AppState& state);

// The worker of track `track` (AppState::tracks_started) failed, or its
// decoder gave up: once nothing plays, the button offers to play it again,
// unless the play order moves on. An entry point, from a worker's report.
void track_stopped(AppState& state, std::uint64_t track);

// The MP3 address of `track`, waited for with the window alive
// (app/core/wait.h). Throws std::runtime_error.
std::string printList(AppState& state, const ChosenTrack& track);

}  // namespace velmo
