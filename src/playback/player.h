// The player as the window sees it: a few verbs over the playback workers
// and the audio library's single track. The rules of who halts what and
// which choice is heard live here, not in the handlers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "playback/address_renewal.h"
#include "playback/failure_report.h"
#include "playback/mp3_file_check.h"  // check_mp3_file, for the window's saves
#include "playback/sound_state.h"
#include "playback/stream_length.h"
#include "playback/whole_in_cache.h"  // for the window's saves

// The whole playback layer lives in this one namespace. The window uses the
// verbs below, and track_file_name for its saves; the rest is the layer's own.
namespace velmo::player {

// A track whose MP3 address has been looked up.
struct PlaybackTrack {
  std::string url;
  std::string name;
  std::string artist;
};

// Loads the audio libraries on a short-lived thread, so that a choice finds
// them loaded and its worker's thread waiting: called once there is
// something to choose. Harmless if that fails: the worker meets the failure
// again and reports it.
void preload();

// Gets the sound ready while the look-up of a choice, at `look_up_origin`,
// is in flight: loads the audio libraries, unless that is done, and opens
// the output, on a short-lived thread (the one preload started, if it still
// runs); and warms the connection to the content host the last track came
// from, when that is another host (last_download.h). Harmless if that
// fails, as above.
void prepare(const std::string& look_up_origin);

// Starts a worker that downloads `track` into `cache_folder` and plays it
// from its beginning as soon as enough of it has arrived, while the rest
// arrives; a failure of the worker goes to `report`, on the worker's thread.
// The choice made last is the one heard: a worker whose track has been
// superseded by a later call (or a stop) never starts or takes back the
// sound, and its download stops at its next bytes, leaving no file; the
// worker then ends. When exactly one worker is still downloading (or
// stopping), the sound is halted at once, since the user has already moved
// on from what plays now. When the chosen track fails (its download, or
// bytes that are no MP3), the sound is halted too: the choice was made. A
// track whose decoder gives up before its end tells `report` as well, on the
// audio thread. The worker runs on a thread made beforehand when one waits:
// made once the first rows are listed, or kept from the last track. A range
// for a seek (and, for an old address, the download) that meets the
// address expired has `renewal` look it up once more, and is tried once
// again at the new one.
void play(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
          const net::TransferLimits& limits = net::download_limits(), AddressRenewal renewal = {});

// Readies `track` to follow the track chosen last when that one plays to
// its end: a worker downloads it (or, with `from_whole_cache_file`, reads the
// cache file a download of this run left whole, if it did) and decodes its
// first frames, and the output goes on to it inside the callback in which
// the track before ends, with no silence between. The track before is not
// halted, and its download goes on. A later call replaces the track queued;
// play() and stop() drop it. Failures go to `report`, as for play().
void queue_next(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
                bool from_whole_cache_file, const net::TransferLimits& limits = net::download_limits());

// The track queued last no longer follows, unless the output has gone on
// to it.
void drop_next();

// Whether the output has gone on to the track queued last: from then on it
// is the track chosen last (track_ended, length and the rest tell of it),
// and nothing is queued. Asked on the thread that chooses.
bool went_on_to_next();

// Pause and resume the track. A track still on its way starts as the last
// of them asked: paused after a pause, until a resume.
void pause();
void resume();

// Halts the sound; a track still on its way stays silent when it arrives.
void stop();

// Workers started and not yet ended: a worker ends when its download does.
// A thread waiting for the next track is none.
int live_workers();

// Stopped before any track, after a halt, and once a track has played to
// its end. A track that waits for its bytes on a slow line is playing.
SoundState sound_state();

// Whether the track chosen last has played to its end (or was sought past
// it). False while it is on its way, plays or is paused, after a halt or a
// stop, and once a later choice has been made.
bool track_ended();

// Whether the audio output could not be opened the last time a track
// needed it (no sound card, or none free), and is not open since.
bool output_failed();

// How much of the track chosen last has sounded, from its beginning; zero
// before any track, after a halt, and until the track chosen last sounds
// (the track before may play on until then: its place is not the new one's).
std::chrono::microseconds position();

// Moves the track heard last to `place` from its beginning, the sound from
// there heard within a callback of the output; a paused track stays paused.
// A place at or past its end ends it, as playing to the end does; a place
// not yet downloaded is waited for, silent. False, and nothing done, when no
// track is loaded (stopped, or played to its end).
bool seek(std::chrono::microseconds place);

// The length of the track chosen last, once its stream is heard and can
// tell it.
std::optional<StreamLength> length();

// Sets how loud the sound plays: `fraction` runs from 0 (silent) to 1 (as
// decoded), outside that clamped, and the samples are scaled by its cube,
// which the ear hears as even steps. The change is heard from the output's
// next callback, spread across it so that it makes no click; it holds for
// every track until changed, and may be set before the output opens.
void set_volume(double fraction);

// Sets the one listener called, from any thread, whenever sound_state()
// changes: a track started, paused, resumed, halted or ended (it may now and
// then be called when nothing changed). An empty function removes it. The
// listener may call back into the player.
void on_sound_change(std::function<void()> listener);

}  // namespace velmo::player
