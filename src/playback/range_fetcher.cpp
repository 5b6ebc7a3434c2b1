#include "playback/range_fetcher.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "support/files.h"
#include "support/thread_name.h"

namespace velmo::player {

namespace {

// How often the thread looks for a seek that needs a range: a tenth of the
// time a seek may take on a fast line.
constexpr std::chrono::milliseconds kLookEvery{5};

}  // namespace

RangeFetcher::RangeFetcher(std::string url, std::filesystem::path partial_file,
                           const net::TransferLimits& limits, std::shared_ptr<Mp3Stream> stream)
    : url_(std::move(url)),
      partial_file_(std::move(partial_file)),
      limits_(limits),
      stream_(std::move(stream)),
      thread_([this] { run(); }) {
  name_thread(thread_, "bf-range");
}

RangeFetcher::~RangeFetcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool RangeFetcher::stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

void RangeFetcher::run() {
  std::size_t last_from = 0;
  std::size_t last_reached = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, kLookEvery, [this] { return stop_; })) return;
    }
    const std::optional<std::size_t> from = stream_->needs_range_from();
    // The stream tells what it needs after each callback: a range just
    // fetched may not have reached it yet.
    if (!from || (*from >= last_from && *from < last_reached)) continue;
    try {
      last_from = *from;
      last_reached = fetch_from(*from);
    } catch (const std::exception&) {
      // A failed range leaves the stream waiting for the download, as does
      // a server that ignores ranges.
      return;
    }
  }
}

// One range, until it reaches the end, the download catches up with it, the
// stream reads elsewhere or the track is done with. Returns where it ended.
std::size_t RangeFetcher::fetch_from(std::size_t from) {
  const int fd = open_for_writing(partial_file_);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + partial_file_.string());
  net::TransferLimits limits = limits_;
  if (limits.max_body_bytes != 0) {
    // The range lies within the file, which the limit holds as a whole.
    limits.max_body_bytes = limits.max_body_bytes > from ? limits.max_body_bytes - from : 1;
  }
  std::size_t reached = from;
  // While the stream reads within this range and the download has not
  // caught up with it.
  const auto still_wanted = [&] {
    if (stopping()) return false;
    const std::size_t reading = stream_->reading_at();
    return reading >= from && reading <= reached && !stream_->has_arrived(reached);
  };
  const auto sink = [&](const char* data, std::size_t bytes, std::size_t offset) {
    if (!write_at(fd, data, bytes, offset)) return false;
    reached = offset + bytes;
    stream_->publish_range(from, reached);
    return still_wanted();
  };
  net::RangeOutcome outcome = net::RangeOutcome::cancelled;
  try {
    outcome = net::fetch_range(url_, from, limits, sink, still_wanted);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (outcome == net::RangeOutcome::ignored) throw std::runtime_error("the server ignores ranges");
  return reached;
}

}  // namespace velmo::player
