#include "playback/worker.h"

#include <atomic>
#include <exception>
#include <thread>

#include "net/http.h"
#include "playback/audio.h"
#include "playback/track_file_name.h"
#include "support/thread_name.h"

namespace velmo {

namespace {

std::atomic<int> live_worker_count{0};

}  // namespace

void thread_job(const PlaybackJob& job) {
  std::filesystem::create_directories(job.cache_folder);
  const std::filesystem::path file = job.cache_folder / track_file_name(job.name, job.artist);
  net::fetch_to_file(job.url, file, job.limits, net::Durability::cache);
  try {
    audio::open_if_needed();
    audio::load_and_play(file);
  } catch (...) {
    // A file the audio library cannot play is of no use in the cache.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
}

void start_worker(PlaybackJob job, FailureReport report) {
  ++live_worker_count;
  try {
    std::thread worker([job = std::move(job), report = std::move(report)] {
      try {
        thread_job(job);
      } catch (const std::exception& failure) {
        report(failure.what());
      } catch (...) {
        report("unknown failure");
      }
      --live_worker_count;  // the worker's last act
    });
    name_thread(worker, "bf");  // before this returns: named for as long as it lives
    worker.detach();
  } catch (...) {
    --live_worker_count;  // the thread never started
    throw;
  }
}

int live_workers() { return live_worker_count.load(); }

}  // namespace velmo
