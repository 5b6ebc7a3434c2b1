#include "playback/worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "net/http.h"
#include "playback/audio.h"
#include "playback/last_download.h"
#include "playback/mp3_stream.h"
#include "playback/player.h"
#include "playback/range_fetcher.h"
#include "playback/rest_by_ranges.h"
#include "playback/track_file_name.h"
#include "playback/whole_in_cache.h"
#include "support/paths.h"
#include "support/thread_name.h"

namespace velmo::player {

namespace {

// Only start_worker and its workers change it; anyone may read it.
std::atomic<int> live_worker_count{0};

// A download holds its connection until its last byte: a second one to its
// host is opened beside it, so that a look-up or the next track's download
// there (▶| at any moment of it) does not wait a round trip for a new one.
// Once its first sound is on its way when the rest will take at least this
// long at the rate its first bytes came at (a track that arrives at once
// needs none, and leaves none behind), else once it has run this long.
constexpr std::chrono::milliseconds kSpareWorthIt{200};
constexpr std::chrono::seconds kWarmAfter{1};

// Thrown from the download's observer once a later choice has superseded
// the track: it ends the transfer, which then removes its partial file.
struct Superseded {};

// Bytes that are no MP3: where the track's address has expired, a page.
class NotMp3 : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A download whose address no longer serves the track, before any of it
// sounded.
struct AddressGone {
  std::string why;
};

// A track that starts to sound while its download goes on. Told of every run
// of bytes written, it first has the decoder recognise an MP3 from the first
// frame, then (if the track is still the one chosen) hands the stream to the
// audio library, and from then on publishes what arrives.
class StreamingDownload {
 public:
  StreamingDownload(const std::filesystem::path& file, const std::string& url, const PlaybackJob& job,
                    const FailureReport& report)
      : file_(file), url_(url), job_(job), report_(report) {}

  // The download's observer, on the worker inside the transfer.
  void arrived(const net::BodySoFar& body) {
    if (!job_.still_chosen()) {
      // The cache is emptied at every start and a replay downloads again:
      // the rest of this track would only take the next one's bandwidth.
      ranges_.reset();  // no range writes into the file once it is gone
      throw Superseded{};
    }
    if (stream_ == nullptr) {
      open_output();
      stream_ = std::make_shared<Mp3Stream>(body.partial_file, output_spec());
      stream_->on_early_end(report_);
    }
    stream_->publish(body.bytes_written, body.whole.length);
    const bool was_recognised = recognised_;
    if (!recognised_) recognise();
    if (!warmed_ && ranges_ == nullptr) warm_if_long(body, recognised_ && !was_recognised);
    if (was_recognised && ranges_ == nullptr && !ranges_refused_ && stream_->needs_range_from()) {
      // A seek went past what has arrived. Of a file whose length is known,
      // the download ends here, so that the place asked for has the line to
      // itself, and ranges bring the rest (rest()).
      if (body.whole.length != 0) throw net::RestByRanges{};
      // Else ranges follow the stream's seeks, on a thread of their own,
      // until the download ends.
      ranges_ = std::make_unique<RangeFetcher>(url_, body.partial_file, body.whole, job_.limits, stream_,
                                               job_.renewal);
    }
  }

  // The ranges for the rest were refused: the track downloads again from
  // its first byte, without ranges, and once that has started to arrive
  // its stream takes over from the place the listener had sought, waiting
  // there silent until the download brings it, as on a slow line.
  void start_over() {
    if (stream_ != nullptr) resume_at_ = stream_->played();
    stream_.reset();
    recognised_ = false;
    ranges_refused_ = true;
  }

  // The download ended at a far seek: the rest, on the worker.
  void rest(const net::BodySoFar& body) {
    fetch_rest_by_ranges(
        url_, body, job_.limits, *stream_,
        [this] {
          if (!job_.still_chosen()) throw Superseded{};
        },
        job_.renewal);
  }

  // Plays the whole file `size` bytes long, which nothing downloads.
  void replay(std::size_t size) {
    open_output();
    stream_ = std::make_shared<Mp3Stream>(file_, output_spec());
    stream_->on_early_end(report_);
    stream_->publish(size, size);
    completed();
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
    if (job_.follows) {
      // Queued to follow, it only ever silences itself.
      if (stream_ != nullptr) silence_if_current(*stream_);
    } else if (job_.still_chosen()) {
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
    if (!recognised_ || !job_.still_chosen()) return;
    if (resume_at_) stream_->seek(*resume_at_);
    if (job_.follows && !current_is_for(job_.choice)) {
      queue_stream(stream_, job_.choice, job_.still_chosen);
    } else {
      start_stream(stream_, job_.choice, job_.still_chosen);
    }
  }

  // Opens the connection beside the download (kSpareWorthIt): just after its
  // first sound was handed over (`just_recognised`), so that it does not
  // compete with the first bytes, while the link carries only the download.
  // Ranges fetched for seeks have connections of their own there, and leave
  // them warm when they end.
  void warm_if_long(const net::BodySoFar& body, bool just_recognised) {
    const auto ran = std::chrono::steady_clock::now() - started_;
    bool worth_it = ran >= kWarmAfter;
    if (just_recognised && !worth_it && body.whole.length > body.bytes_written && body.bytes_written > 0) {
      const double seconds_so_far = std::chrono::duration<double>(ran).count();
      const double seconds_left = static_cast<double>(body.whole.length - body.bytes_written) /
                                  static_cast<double>(body.bytes_written) * seconds_so_far;
      worth_it = seconds_left >= std::chrono::duration<double>(kSpareWorthIt).count();
    }
    if (!worth_it) return;
    warmed_ = true;
    net::warm_connection_beside(url_);
  }

  NotMp3 cannot_load(const std::string& why) const {
    return NotMp3("cannot load " + utf8_from_path(file_) + ": " + why);
  }

  const std::filesystem::path& file_;
  const std::string& url_;
  const PlaybackJob& job_;
  const FailureReport& report_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool warmed_ = false;  // a connection has been opened beside the download
  std::shared_ptr<Mp3Stream> stream_;
  bool recognised_ = false;
  std::unique_ptr<RangeFetcher> ranges_;  // made at the first seek past what has arrived
  bool ranges_refused_ = false;           // for the rest of a far seek: none are asked for again
  std::optional<std::chrono::microseconds> resume_at_;  // where a download started over plays from
};

// Downloads and plays the track from `url`. Throws std::runtime_error, or
// AddressGone when `may_find_gone` and the address no longer serves it.
void download_track(const PlaybackJob& job, const std::string& url, const FailureReport& report,
                    bool may_find_gone) {
  const std::filesystem::path file = track_file_in(job.cache_folder, job.name, job.artist);
  StreamingDownload download(file, url, job, report);
  if (job.from_whole_cache_file) {
    if (const std::optional<std::uintmax_t> length = whole_in_cache_length(job.url, file)) {
      try {
        download.replay(static_cast<std::size_t>(*length));
      } catch (...) {
        download.abandon();
        throw;
      }
      return;
    }
  }
  try {
    std::filesystem::create_directories(job.cache_folder);
  } catch (...) {
    download.abandon();
    throw;
  }
  note_download_from(url);
  for (bool again = true; again;) {
    again = false;
    try {
      net::fetch_to_file(url, file,
                         {.limits = job.limits,
                          .durability = net::Durability::cache,
                          .observer = [&download](const net::BodySoFar& body) { download.arrived(body); },
                          .check = {},
                          .keep_going = {}},
                         [&download](const net::BodySoFar& body) { download.rest(body); });
    } catch (const Superseded&) {
      return;  // its sound, if heard, plays on until the later choice replaces it
    } catch (const RangesRefused&) {
      if (!job.still_chosen()) return;
      download.start_over();  // the failed transfer has left no file
      again = true;
    } catch (const net::HttpStatusFailure& failure) {
      if (may_find_gone && net::address_gone(failure.status())) {
        throw AddressGone{"HTTP " + std::to_string(failure.status())};
      }
      download.abandon();
      throw;
    } catch (const NotMp3&) {
      if (may_find_gone) throw AddressGone{"the answer is no MP3"};
      download.abandon();
      throw;
    } catch (...) {
      download.abandon();  // a failed transfer has left no file
      throw;
    }
  }
  // A file the audio library cannot play is of no use in the cache.
  const auto remove_file = [&file] {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  };
  try {
    download.completed();
  } catch (const NotMp3&) {
    remove_file();
    if (may_find_gone) throw AddressGone{"the answer is no MP3"};
    download.abandon();
    throw;
  } catch (...) {
    remove_file();
    download.abandon();
    throw;
  }
  // fetch_to_file renamed it into place only at the answer's length. Known
  // by the address the choice looked up, which a save asks with.
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(file, error);
  if (!error) note_whole_in_cache(job.url, file, length);
}

// The body of a worker. A replay's address may have expired since it was
// looked up: the download then looks it up once more and tries once again
// there. Throws std::runtime_error.
void thread_job(const PlaybackJob& job, const FailureReport& report) {
  const bool may_renew = job.renewal.old_address && job.renewal.look_up;
  try {
    download_track(job, job.url, report, may_renew);
  } catch (const AddressGone& gone) {
    std::string url;
    try {
      url = job.renewal.look_up(gone.why);
    } catch (...) {
      if (job.still_chosen()) halt_sound();  // the choice was made, and fails
      throw;
    }
    download_track(job, url, report, false);
  }
}

// The threads that run the jobs, made ahead of the choices that need them:
// glibc makes a new thread wait while another thread loads a library, which
// on a busy machine held a choice on the GUI thread back by up to hundreds
// of milliseconds while the audio libraries loaded. One thread at a time
// waits for the next job; the one that takes a job first makes the next
// spare, and when its job ends it waits in turn unless another does.
class WorkerThreads {
 public:
  using Job = std::function<void()>;

  // To the waiting thread, else to a new one. Throws std::system_error when
  // no thread can start.
  void hand_over(Job job) {
    {
      std::lock_guard lock(mutex_);
      if (!seats_.empty()) {
        Seat* seat = seats_.front();
        seats_.pop_front();
        --waiting_;
        seat->job = std::move(job);
        // Renamed before this returns, as a thread started with a job is.
        name_thread(seat->thread, kWorkerName);
        job_ready_.notify_all();
        return;
      }
      if (a_thread_waits_locked()) {
        jobs_.push_back(std::move(job));  // for the spare being made, which takes it as it starts
        return;
      }
    }
    start_thread(std::move(job));
  }

  void make_spare() {
    {
      std::lock_guard lock(mutex_);
      if (a_thread_waits_locked()) return;
      ++waiting_;  // counted from now: a job handed over meanwhile waits for it
    }
    try {
      start_thread({});
    } catch (...) {
      run_orphans();
    }
  }

 private:
  // "bf" is a thread working on a track; a thread that waits for one is a
  // spare, named so until it takes a job.
  static constexpr const char* kWorkerName = "bf";
  static constexpr const char* kSpareName = "bf-spare";

  // A thread waiting for its next job, which hand_over puts here.
  struct Seat {
    ThreadHandle thread;
    Job job;
  };

  // Whether a thread waits, or is being made to wait, that no job has yet.
  bool a_thread_waits_locked() const { return waiting_ > jobs_.size(); }

  // Returns once the thread has named itself. It names itself before it
  // can take a job: named by its maker once started, a spare could already
  // have taken a job as "bf" and then work on under the spare's name. Its
  // maker waits for the name, so that a thread started with a job shows as
  // "bf" by the time the choice returns. (The GUI thread makes one only
  // when no spare waits or is being made.)
  void start_thread(Job first) {
    std::binary_semaphore named{0};
    std::thread thread([this, &named, first = std::move(first)]() mutable {
      name_thread(this_thread_handle(), first ? kWorkerName : kSpareName);
      named.release();  // `named` is gone from here on
      serve(std::move(first));
    });
    thread.detach();
    named.acquire();
  }

  // A spare (started without a job) is already counted as waiting.
  void serve(Job job) {
    for (;;) {
      if (job) {
        make_spare();  // the next choice finds a thread waiting
        job();
        job = nullptr;
        std::lock_guard lock(mutex_);
        if (a_thread_waits_locked()) return;
        ++waiting_;
      }
      job = wait_for_job();
    }
  }

  Job wait_for_job() {
    std::unique_lock lock(mutex_);
    if (!jobs_.empty()) {  // handed over while this thread was being made
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      --waiting_;
      lock.unlock();
      name_thread(this_thread_handle(), kWorkerName);
      return job;
    }
    name_thread(this_thread_handle(), kSpareName);
    Seat seat{this_thread_handle(), {}};
    seats_.push_back(&seat);
    job_ready_.wait(lock, [&seat] { return static_cast<bool>(seat.job); });
    return std::move(seat.job);
  }

  // The spare promised could not start: the jobs handed over to it since
  // run here instead, rather than never.
  void run_orphans() {
    std::deque<Job> orphans;
    {
      std::lock_guard lock(mutex_);
      --waiting_;
      const std::size_t being_made = waiting_ - seats_.size();
      while (jobs_.size() > being_made) {
        orphans.push_front(std::move(jobs_.back()));
        jobs_.pop_back();
      }
    }
    for (Job& job : orphans) job();
  }

  std::mutex mutex_;  // guards the rest
  std::condition_variable job_ready_;
  std::deque<Seat*> seats_;  // threads waiting for a job, the longest waiting first
  std::deque<Job> jobs_;     // handed over to spares still being made
  std::size_t waiting_ = 0;  // threads waiting for a job, or being made to
};

WorkerThreads& worker_threads() {
  static WorkerThreads* instance = new WorkerThreads;  // never destroyed: its threads outlive main
  return *instance;
}

}  // namespace

void start_worker(PlaybackJob job, FailureReport report) {
  ++live_worker_count;
  try {
    worker_threads().hand_over([job = std::move(job), report = std::move(report)] {
      try {
        thread_job(job, report);
      } catch (const std::exception& failure) {
        report(failure.what());
      } catch (...) {
        report("unknown failure");
      }
      --live_worker_count;  // the job's last act
    });
  } catch (...) {
    --live_worker_count;  // no thread took it
    throw;
  }
}

void make_spare_worker() { worker_threads().make_spare(); }

int live_workers() { return live_worker_count.load(); }

}  // namespace velmo::player
