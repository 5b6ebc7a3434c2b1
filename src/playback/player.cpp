#include "playback/player.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include "playback/audio.h"
#include "playback/mpg123_api.h"
#include "playback/worker.h"
#include "support/thread_name.h"

namespace velmo::player {

namespace {

// Only play() changes it; workers read it to learn whether their choice is
// still the last one.
std::atomic<std::uint64_t> latest_choice{0};

}  // namespace

void prepare() {
  // Set while an opener runs: only prepare() sets it and only the opener
  // (or a thread that failed to start) clears it.
  static std::atomic<bool> preparing{false};
  if (audio::is_open() || preparing.exchange(true)) return;
  try {
    std::thread opener([] {
      try {
        audio::open_if_needed();
        audio::mpg123_api();
      } catch (...) {
        // The worker meets the failure again and reports it.
      }
      preparing = false;
    });
    name_thread(opener, "audio-open");
    opener.detach();
  } catch (...) {
    preparing = false;  // no thread: the worker opens the output itself
  }
}

void play(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
          const net::TransferLimits& limits) {
  const std::uint64_t choice = ++latest_choice;
  if (velmo::live_workers() == 1) audio::halt();
  start_worker(PlaybackJob{track.url, track.name, track.artist, cache_folder, limits,
                           [choice] { return latest_choice.load() == choice; }},
               std::move(report));
}

void pause() { audio::pause(); }

void resume() { audio::resume(); }

void stop() { audio::halt(); }

int live_workers() { return velmo::live_workers(); }

SoundState sound_state() { return audio::state(); }

void on_sound_change(std::function<void()> listener) { audio::set_listener(std::move(listener)); }

}  // namespace velmo::player
