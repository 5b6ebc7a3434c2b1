// The player as the window sees it: a few verbs over the playback workers
// and the audio library's single music stream. The rules of who halts what
// live here, not in the handlers.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "net/http.h"

namespace velmo {

// A track whose MP3 address has been looked up.
struct PlaybackTrack {
  std::string url;
  std::string name;
  std::string artist;
};

using FailureReport = std::function<void(std::string_view why)>;

// What the music stream does: paused music is neither playing nor stopped,
// and a track that has played to its end is stopped.
enum class SoundState { stopped, playing, paused };

namespace player {

// Starts a worker that downloads `track` into `cache_folder` and plays it
// from its beginning; a failure of the worker goes to `report`, on the
// worker's thread. When exactly one worker is still alive, the choice
// before this one has not started yet: the sound is halted at once, since
// the user has already moved on from what plays now.
void play(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
          const net::TransferLimits& limits = net::download_limits());

// Pause and resume the music stream; before any track has played they do
// nothing.
void pause();
void resume();

// Halts the sound; the track stays loaded.
void stop();

// Workers started and not yet ended.
int live_workers();

SoundState sound_state();

// `listener` replaces the one before and is called, from any thread, whenever
// sound_state() changes (and at times when it has not). It must return soon
// and call none of these functions: it runs where the audio library decides.
void on_sound_change(std::function<void()> listener);

}  // namespace player
}  // namespace velmo
