#include "playback/player.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "playback/audio.h"
#include "playback/last_download.h"
#include "playback/mpg123_api.h"
#include "playback/worker.h"
#include "support/thread_name.h"

namespace velmo::player {

namespace {

// Only play() and stop() change it; workers read it to learn whether their
// choice is still the last one (a stop supersedes every choice).
std::atomic<std::uint64_t> latest_choice{0};
// Numbers every choice, played or queued; the thread that chooses alone
// changes it.
std::atomic<std::uint64_t> choices_made{0};
// The choice queued to follow it (queue_next), 0 for none. Changed by the
// same calls and by went_on_to_next.
std::atomic<std::uint64_t> queued_choice{0};

// Loads the audio libraries and, once asked to, opens the output, on one
// short-lived thread at a time. A thread made while another loads a library
// waits for that load (the C library's loader lock): the GUI thread never
// starts a second one while the first still loads. Failures are left for the
// worker, which meets them again and reports them.
class Preparation {
 public:
  // Loads the audio libraries, unless a thread already does.
  void load() {
    std::lock_guard lock(mutex_);
    start_locked();
  }

  // Loads them and opens the output; a thread that is loading opens the
  // output too before it ends.
  void load_and_open() {
    std::lock_guard lock(mutex_);
    open_wanted_ = true;
    start_locked();
  }

 private:
  void start_locked() {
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

  void work() {
    // Before the loading, which would hold a new thread back: the choice
    // that follows finds its worker's thread waiting.
    make_spare_worker();
    try {
      load_audio();
      mpg123_api();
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
        open_output();
      } catch (...) {
        // Left for the worker.
      }
    }
  }

  // Guards both flags.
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
  if (output_is_open() || asked.exchange(true)) return;
  preparation().load();
}

void prepare(const std::string& look_up_origin) {
  warm_last_download_origin(look_up_origin);
  if (output_is_open()) return;
  preparation().load_and_open();
}

void play(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
          const net::TransferLimits& limits, AddressRenewal renewal) {
  // Counted before the new choice supersedes the running downloads, which
  // then end: the rule below sees every worker that ran at the choice.
  const int running = live_workers();
  const std::uint64_t choice = ++choices_made;
  latest_choice = choice;
  drop_next();  // its worker stops at its next bytes
  // Exactly one, not "one or more", and not with none: the player's designed
  // behaviour, counted as the design counts it, in live threads (the GUI
  // thread and one worker). With one worker still downloading, the user has
  // moved on from a track that is only now arriving, so it falls silent at
  // once. With none, the old track is whole and plays on until the new one
  // replaces it; with two or more, nothing is halted either, though the
  // choice made last is still the one heard. Pinned by PlaybackTest's
  // NoWorkerAliveNothingIsHaltedAtTheChoice,
  // OneWorkerAliveTheOldTrackFallsSilentAndTheLastChoiceIsHeard and
  // TwoWorkersAliveNothingIsHalted. A superseded worker stops at its next
  // bytes, and counts until it has ended.
  if (running == 1) halt_sound();
  want_to_hear_next();
  start_worker(PlaybackJob{.url = track.url,
                           .name = track.name,
                           .artist = track.artist,
                           .cache_folder = cache_folder,
                           .limits = limits,
                           .choice = choice,
                           .still_chosen = [choice] { return latest_choice.load() == choice; },
                           .renewal = std::move(renewal),
                           .follows = false,
                           .from_whole_cache_file = false},
               std::move(report));
}

void queue_next(const PlaybackTrack& track, const std::filesystem::path& cache_folder, FailureReport report,
                bool from_whole_cache_file, const net::TransferLimits& limits) {
  const std::uint64_t choice = ++choices_made;
  queued_choice = choice;
  PlaybackJob job{
      .url = track.url,
      .name = track.name,
      .artist = track.artist,
      .cache_folder = cache_folder,
      .limits = limits,
      .choice = choice,
      .still_chosen = [choice] { return queued_choice.load() == choice || latest_choice.load() == choice; },
      .renewal = {},
      .follows = true,
      .from_whole_cache_file = from_whole_cache_file};
  start_worker(std::move(job), std::move(report));
}

void drop_next() {
  queued_choice = 0;
  drop_queued();
}

bool went_on_to_next() {
  const std::uint64_t queued = queued_choice.load();
  if (queued == 0 || !current_is_for(queued)) return false;
  latest_choice = queued;
  queued_choice = 0;
  return true;
}

void stop() {
  latest_choice = ++choices_made;  // a track still on its way stays silent when it arrives
  queued_choice = 0;
  halt_sound();
}

bool track_ended() { return current_ended(latest_choice.load()); }

std::chrono::microseconds position() { return current_position(latest_choice.load()); }

std::optional<StreamLength> length() { return current_length(latest_choice.load()); }

}  // namespace velmo::player
