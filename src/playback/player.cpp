#include "playback/player.h"

#include <atomic>
#include <cstdint>
#include <mutex>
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

// Loads the audio libraries and, once asked to, opens the output, on one
// short-lived thread at a time. A thread made while another loads a library
// waits for that load (the C library's loader lock): the GUI thread never
// starts a second one while the first still loads. Failures are left for the
// worker, which meets them again and reports them.
class Preparation {
 public:
  void ask(bool open) {
    std::lock_guard lock(mutex_);
    if (open) open_wanted_ = true;
    if (running_) return;  // the running thread sees open_wanted_ before it ends
    try {
      std::thread preparer([this] { work(); });
      name_thread(preparer, "audio-prepare");
      preparer.detach();
      running_ = true;
    } catch (...) {
      // No thread: the worker loads and opens it all itself.
    }
  }

 private:
  void work() {
    try {
      audio::load_if_needed();
      audio::mpg123_api();
    } catch (...) {
      // Left for the worker, as every failure here.
    }
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (!open_wanted_) {
          running_ = false;
          return;
        }
        open_wanted_ = false;
      }
      try {
        audio::open_if_needed();
      } catch (...) {
        // Left for the worker.
      }
    }
  }

  std::mutex mutex_;
  bool running_ = false;
  bool open_wanted_ = false;
};

Preparation& preparation() {
  static Preparation* instance = new Preparation;  // never destroyed: its thread may outlive main
  return *instance;
}

}  // namespace

void preload() {
  static std::atomic<bool> asked{false};
  if (audio::is_open() || asked.exchange(true)) return;
  preparation().ask(false);
}

void prepare() {
  if (audio::is_open()) return;
  preparation().ask(true);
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

std::chrono::microseconds position() { return audio::position(); }

void on_sound_change(std::function<void()> listener) { audio::set_listener(std::move(listener)); }

}  // namespace velmo::player
