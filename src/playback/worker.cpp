#include "playback/worker.h"

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "net/http.h"
#include "playback/audio.h"
#include "playback/mp3_stream.h"
#include "playback/range_fetcher.h"
#include "playback/track_file_name.h"
#include "support/thread_name.h"

namespace velmo::player {

namespace {

// Only start_worker and its workers change it; anyone may read it.
std::atomic<int> live_worker_count{0};

// A track that starts to sound while its download goes on. Told of every run
// of bytes written, it first has the decoder recognise an MP3 from the first
// frame, then (if the track is still the one chosen) hands the stream to the
// audio library, and from then on publishes what arrives.
class StreamingDownload {
 public:
  StreamingDownload(const std::filesystem::path& file, const PlaybackJob& job, const FailureReport& report)
      : file_(file), job_(job), report_(report) {}

  // The download's observer, on the worker inside the transfer.
  void arrived(const std::filesystem::path& partial_file, std::size_t bytes, std::size_t announced_bytes) {
    if (stream_ == nullptr) {
      open_output();
      stream_ = std::make_shared<Mp3Stream>(partial_file, output_spec());
      stream_->on_early_end(report_);
    }
    stream_->publish(bytes, announced_bytes);
    if (!recognised_) {
      recognise();
    } else if (ranges_ == nullptr && stream_->needs_range_from()) {
      // A seek went past what has arrived: from now on ranges follow the
      // stream's seeks, on a thread of their own, until the download ends.
      ranges_ = std::make_unique<RangeFetcher>(job_.url, partial_file, job_.limits, stream_);
    }
  }

  // Every byte has arrived. Throws std::runtime_error when they are no MP3.
  void completed() {
    if (stream_ == nullptr) throw cannot_load("the body is empty");
    stream_->finish();
    if (!recognised_) recognise();
    if (!recognised_) throw cannot_load("no MP3 frame in it");
  }

  // The download failed, or its bytes are no MP3. Still the chosen track, it
  // silences whatever plays: the listener has moved on from that. Else its
  // sound, if it is heard, stops now.
  void abandon() {
    if (job_.still_chosen()) {
      halt_sound();
    } else if (stream_ != nullptr) {
      silence_if_current(*stream_);
    }
  }

 private:
  void recognise() {
    try {
      recognised_ = stream_->probe();
    } catch (const std::exception& failure) {
      throw cannot_load(failure.what());
    }
    // A choice made since this one has the sound: this track stays silent.
    if (recognised_ && job_.still_chosen()) start_stream(stream_, job_.choice, job_.still_chosen);
  }

  std::runtime_error cannot_load(const std::string& why) const {
    return std::runtime_error("cannot load " + file_.string() + ": " + why);
  }

  const std::filesystem::path& file_;
  const PlaybackJob& job_;
  const FailureReport& report_;
  std::shared_ptr<Mp3Stream> stream_;
  bool recognised_ = false;
  std::unique_ptr<RangeFetcher> ranges_;  // made at the first seek past what has arrived
};

// The body of a worker. Throws std::runtime_error.
void thread_job(const PlaybackJob& job, const FailureReport& report) {
  const std::filesystem::path file = job.cache_folder / track_file_name(job.name, job.artist);
  StreamingDownload download(file, job, report);
  try {
    std::filesystem::create_directories(job.cache_folder);
  } catch (...) {
    download.abandon();
    throw;
  }
  try {
    net::fetch_to_file(
        job.url, file, job.limits, net::Durability::cache,
        [&download](const std::filesystem::path& partial_file, std::size_t bytes,
                    std::size_t announced_bytes) { download.arrived(partial_file, bytes, announced_bytes); });
  } catch (...) {
    download.abandon();  // a failed transfer has left no file
    throw;
  }
  try {
    download.completed();
  } catch (...) {
    download.abandon();
    // A file the audio library cannot play is of no use in the cache.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
}

}  // namespace

void start_worker(PlaybackJob job, FailureReport report) {
  ++live_worker_count;
  try {
    std::thread worker([job = std::move(job), report = std::move(report)] {
      try {
        thread_job(job, report);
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

}  // namespace velmo::player
