#include "playback/player.h"

#include "playback/audio.h"
#include "playback/worker.h"

namespace velmo::player {

void play(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
          const net::TransferLimits& limits) {
  if (velmo::live_workers() == 1) audio::halt();
  start_worker(PlaybackJob{track.url, track.name, track.artist, cache_folder, limits}, std::move(report));
}

void pause() { audio::pause(); }

void resume() { audio::resume(); }

void stop() { audio::halt(); }

SoundState sound_state() { return audio::sound_state(); }

void on_sound_change(std::function<void()> listener) { audio::on_sound_change(std::move(listener)); }

int live_workers() { return velmo::live_workers(); }

}  // namespace velmo::player
