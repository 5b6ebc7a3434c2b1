#include "playback/rest_by_ranges.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "playback/range_start.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/unique_fd.h"

namespace velmo::player {

namespace {

// Why a range that ended before its frames could be told is not used, and
// how much earlier the next one starts.
constexpr const char* kTooShort = "it ended before its frames could be told";
constexpr std::size_t kEarlier = 64 * 1024;

// Ranges in a row that brought no byte before the rest is given up.
constexpr int kMostEmptyRanges = 3;

// A stream that waits this far past a range's end waits for that range.
constexpr std::size_t kSoonHere = 16 * 1024;

// The pieces of the file that have arrived, as [first, end) byte spans that
// neither touch nor overlap.
class Pieces {
 public:
  void add(std::size_t first, std::size_t end) {
    if (first >= end) return;
    auto next = spans_.upper_bound(first);
    if (next != spans_.begin() && std::prev(next)->second >= first) {
      --next;
      first = next->first;
      end = std::max(end, next->second);
      next = spans_.erase(next);
    }
    while (next != spans_.end() && next->first <= end) {
      end = std::max(end, next->second);
      next = spans_.erase(next);
    }
    spans_.emplace(first, end);
  }

  // The span that holds `offset`, if one does.
  std::optional<std::pair<std::size_t, std::size_t>> holding(std::size_t offset) const {
    auto after = spans_.upper_bound(offset);
    if (after == spans_.begin()) return std::nullopt;
    --after;
    if (offset >= after->second) return std::nullopt;
    return *after;
  }

  // Where the next span after `offset` starts; `length` when none does.
  std::size_t next_start(std::size_t offset, std::size_t length) const {
    const auto after = spans_.upper_bound(offset);
    return after == spans_.end() ? length : after->first;
  }

  // How many bytes have arrived.
  std::size_t arrived() const {
    std::size_t bytes = 0;
    for (const auto& [first, end] : spans_) bytes += end - first;
    return bytes;
  }

  // The first byte before `length` that has not arrived.
  std::size_t first_missing() const {
    const auto first = spans_.find(0);
    return first == spans_.end() ? 0 : first->second;
  }

 private:
  std::map<std::size_t, std::size_t> spans_;
};

class Rest {
 public:
  Rest(const std::string& url, const net::BodySoFar& body, const net::TransferLimits& limits,
       Mp3Stream& stream, const std::function<void()>& go_on, const AddressRenewal& renewal)
      : url_(url),
        renewal_(renewal),
        whole_(body.whole),
        length_(body.whole.length),
        limits_(limits),
        stream_(stream),
        go_on_(go_on),
        fd_(open_for_writing(body.partial_file)) {
    if (!fd_)
      throw std::system_error(errno, std::generic_category(),
                              "cannot write " + utf8_from_path(body.partial_file));
    pieces_.add(0, body.bytes_written);
  }

  void run() {
    bool earlier = false;
    int empty_in_a_row = 0;
    while (pieces_.first_missing() < length_) {
      go_on_();
      const std::size_t from = next_place();
      // A range too short for its frames to be told is asked for once more,
      // from further back, over bytes that have arrived.
      const std::size_t back = earlier ? std::min(from, kEarlier) : 0;
      const std::size_t missing_before = missing();
      const std::string why = fetch(from - back, pieces_.next_start(from, length_));
      // Ranges that bring nothing, one after another, would ask the server
      // without end.
      empty_in_a_row = missing() < missing_before ? 0 : empty_in_a_row + 1;
      if (why.empty() && empty_in_a_row >= kMostEmptyRanges) {
        throw RangesRefused("cannot fetch the rest of " + url_ + ": ranges bring nothing");
      }
      if (why.empty()) {
        earlier = false;
        continue;
      }
      // Any other failure, or a second one: the server is not asked again.
      if (why != kTooShort || earlier) throw RangesRefused("cannot fetch the rest of " + url_ + ": " + why);
      earlier = true;
    }
    stream_.publish(length_, length_);
  }

 private:
  // Where the stream reads, unless that has arrived; else on from there,
  // unless that has arrived to the end; else the first piece missing.
  std::size_t next_place() const {
    const std::size_t reading = std::min(stream_.reading_at(), length_ - 1);
    const auto span = pieces_.holding(reading);
    if (!span) return reading;
    if (span->second < length_) return span->second;
    return pieces_.first_missing();
  }

  std::size_t missing() const { return length_ - pieces_.arrived(); }

  // Tells the stream what it can read: the piece from the start, and the
  // one it reads in, when that is another.
  void publish() {
    stream_.publish(pieces_.first_missing(), length_);
    const auto span = pieces_.holding(stream_.reading_at());
    if (span && span->first != 0) stream_.publish_range(span->first, span->second);
  }

  // Whether the stream has gone on to read elsewhere than this range, and
  // waits for bytes it does not bring.
  bool stream_went_elsewhere(std::size_t from, std::size_t reached) const {
    const std::optional<std::size_t> needed = stream_.needs_range_from();
    return needed && (*needed < from || *needed > reached + kSoonHere) && !pieces_.holding(*needed);
  }

  // One range, from `from` until `to`; empty when it was used, else why not.
  std::string fetch(std::size_t from, std::size_t to) {
    net::TransferLimits limits = limits_;
    if (limits.max_body_bytes != 0) {
      limits.max_body_bytes = limits.max_body_bytes > from ? limits.max_body_bytes - from : 1;
    }
    RangeStart start(stream_.frame_format());
    bool frames_found = false;
    std::size_t reached = from;
    bool stopped = false;  // by go_on_, which threw
    int write_error = 0;   // the file could not be written: errno
    const auto write = [&](const char* data, std::size_t bytes, std::size_t offset) {
      bytes = offset < to ? std::min(bytes, to - offset) : 0;
      if (bytes != 0 && !write_at(fd_.get(), data, bytes, offset)) {
        write_error = errno;
        return false;
      }
      pieces_.add(offset, offset + bytes);
      reached = offset + bytes;
      publish();
      return reached < to;
    };
    const auto keep_going = [&] {
      try {
        go_on_();
      } catch (...) {
        stopped = true;
        return false;
      }
      return !stream_went_elsewhere(from, reached);
    };
    const auto sink = [&](const char* data, std::size_t bytes, std::size_t offset) {
      if (!frames_found) {
        if (!start.take(data, bytes)) return start.why().empty();  // refused: the transfer stops
        frames_found = true;
        return write(start.held().data(), start.held().size(), from) && keep_going();
      }
      return write(data, bytes, offset) && keep_going();
    };
    net::RangeResult result;
    try {
      result = net::fetch_range(url_, from, whole_, limits, sink, keep_going);
    } catch (const net::HttpStatusFailure& failure) {
      if (stopped) go_on_();
      if (net::address_gone(failure.status()))
        return renewed_and_again("HTTP " + std::to_string(failure.status()), from, to, failure.what());
      return failure.what();
    } catch (const std::runtime_error& failure) {
      if (stopped) go_on_();
      return failure.what();  // a failed transfer counts as a failed range
    }
    if (stopped) go_on_();  // throws again, now outside the transfer
    if (write_error != 0) {
      throw std::system_error(write_error, std::generic_category(), "cannot write the rest of " + url_);
    }
    if ((result.outcome == net::RangeOutcome::ignored || result.outcome == net::RangeOutcome::refused) &&
        net::address_gone(result.status)) {
      return renewed_and_again("HTTP " + std::to_string(result.status), from, to, result.why);
    }
    if (result.outcome == net::RangeOutcome::cancelled && start.why() == kNoFramesWhereItStarts) {
      return renewed_and_again(start.why(), from, to, start.why());
    }
    switch (result.outcome) {
      case net::RangeOutcome::ignored:
      case net::RangeOutcome::refused:
        return result.why;
      case net::RangeOutcome::cancelled:
        return start.why();
      case net::RangeOutcome::served:
        return frames_found ? "" : kTooShort;
    }
    return "an unknown outcome";
  }

  // The address served something else than the track (`gone` says what):
  // once, it is looked up again and the range asked for there; else
  // `why` is why the range was not used.
  std::string renewed_and_again(const std::string& gone, std::size_t from, std::size_t to,
                                const std::string& why) {
    if (renewed_ || !renewal_.look_up) return why;
    renewed_ = true;
    try {
      url_ = renewal_.look_up(gone);
    } catch (const std::runtime_error& failure) {
      return failure.what();
    }
    return fetch(from, to);
  }

  std::string url_;
  const AddressRenewal& renewal_;
  bool renewed_ = false;  // the address is looked up again once at most
  const net::WholeFile& whole_;
  const std::size_t length_;
  const net::TransferLimits& limits_;
  Mp3Stream& stream_;
  const std::function<void()>& go_on_;
  const UniqueFd fd_;
  Pieces pieces_;
};

}  // namespace

void fetch_rest_by_ranges(const std::string& url, const net::BodySoFar& body,
                          const net::TransferLimits& limits, Mp3Stream& stream,
                          const std::function<void()>& go_on, const AddressRenewal& renewal) {
  Rest(url, body, limits, stream, go_on, renewal).run();
}

}  // namespace velmo::player
