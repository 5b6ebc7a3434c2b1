#include "playback/range_fetcher.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "playback/range_start.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/thread_name.h"
#include "support/unique_fd.h"

namespace velmo::player {

namespace {

std::atomic<std::uint64_t> wake_up_count{0};

}  // namespace

std::uint64_t range_fetcher_wake_ups() { return wake_up_count.load(std::memory_order_relaxed); }

RangeFetcher::RangeFetcher(std::string url, std::filesystem::path partial_file, net::WholeFile whole,
                           const net::TransferLimits& limits, std::shared_ptr<Mp3Stream> stream,
                           AddressRenewal renewal)
    : url_(std::move(url)),
      partial_file_(std::move(partial_file)),
      whole_(std::move(whole)),
      limits_(limits),
      stream_(std::move(stream)),
      format_(stream_->frame_format()),
      renewal_(std::move(renewal)),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {
  name_thread(thread_, "bf-range");
}

void RangeFetcher::run(std::stop_token stop) {
  std::size_t last_from = 0;
  std::size_t last_reached = 0;
  std::optional<std::size_t> last_failed;
  int failures = 0;
  // A look now: the stream needed a place when this was made.
  for (bool look = true; look || stream_->range_need_changed().wait(stop); look = false) {
    if (!look) wake_up_count.fetch_add(1, std::memory_order_relaxed);
    const std::optional<std::size_t> from = stream_->needs_range_from();
    // The stream tells what it needs after each callback: a range just
    // fetched may not have reached it yet, and a place whose range failed
    // is left to the download.
    if (!from || (*from >= last_from && *from < last_reached) || from == last_failed) continue;
    Ended ended = try_from(*from, stop);
    if (!ended.address_gone.empty() && renew_address(ended.address_gone)) ended = try_from(*from, stop);
    last_from = *from;
    last_reached = ended.reached;
    if (!ended.failed) continue;
    last_failed = *from;
    // Leaves the stream waiting for the download, as a slow line does.
    if (ended.give_up || ++failures >= kMostFailedRanges) return;
  }
}

RangeFetcher::Ended RangeFetcher::try_from(std::size_t from, std::stop_token stop) {
  try {
    return fetch_from(from, stop);
  } catch (const net::HttpStatusFailure& failure) {
    const bool gone = net::address_gone(failure.status());
    return {from, true, true, gone ? "HTTP " + std::to_string(failure.status()) : std::string()};
  } catch (const std::exception&) {
    return {from, true, true, {}};  // a failed transfer counts as a failed range
  }
}

bool RangeFetcher::renew_address(const std::string& why) {
  if (!renewal_.look_up || std::exchange(renewed_, true)) return false;
  try {
    url_ = renewal_.look_up(why);
    return true;
  } catch (const std::exception&) {
    return false;  // the range failed as it was
  }
}

// One range, until it reaches the end, the download catches up with it, the
// stream reads elsewhere or the track is done with.
RangeFetcher::Ended RangeFetcher::fetch_from(std::size_t from, std::stop_token stop) {
  const UniqueFd fd(open_for_writing(partial_file_));
  if (!fd)
    throw std::system_error(errno, std::generic_category(), "cannot write " + utf8_from_path(partial_file_));
  net::TransferLimits limits = limits_;
  if (limits.max_body_bytes != 0) {
    // The range lies within the file, which the limit holds as a whole.
    limits.max_body_bytes = limits.max_body_bytes > from ? limits.max_body_bytes - from : 1;
  }
  std::size_t reached = from;
  RangeStart start(format_);
  bool frames_found = false;
  // While the stream reads within this range and the download has not
  // caught up with it.
  const auto still_wanted = [&] {
    if (stop.stop_requested()) return false;
    const std::size_t reading = stream_->reading_at();
    return reading >= from && reading <= reached && !stream_->has_arrived(reached);
  };
  const auto write = [&](const char* data, std::size_t bytes, std::size_t offset) {
    if (!write_at(fd.get(), data, bytes, offset)) return false;
    reached = offset + bytes;
    stream_->publish_range(from, reached);
    return true;
  };
  const auto sink = [&](const char* data, std::size_t bytes, std::size_t offset) {
    if (!frames_found) {
      if (!start.take(data, bytes)) return start.why().empty();  // refused: the transfer stops
      frames_found = true;
      if (!write(start.held().data(), start.held().size(), from)) return false;
      return still_wanted();
    }
    return write(data, bytes, offset) && still_wanted();
  };
  const net::RangeResult result = net::fetch_range(url_, from, whole_, limits, sink, still_wanted);
  switch (result.outcome) {
    case net::RangeOutcome::ignored:
      return {reached, true, true,
              net::address_gone(result.status) ? "HTTP " + std::to_string(result.status) : std::string()};
    case net::RangeOutcome::refused:
      return {reached, true, false, {}};
    case net::RangeOutcome::cancelled:
      // Stopped by the sink: for frames that are not the track's, or because
      // it is no longer needed.
      return {reached, !start.why().empty(), false,
              start.why() == kNoFramesWhereItStarts ? start.why() : std::string()};
    case net::RangeOutcome::served:
      // A range that ended before its frames could be told is not used.
      return {reached, !frames_found, false, {}};
  }
  return {reached, true, false, {}};
}

}  // namespace velmo::player
