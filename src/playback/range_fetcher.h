// The part of a track that a seek needs before the download has brought it:
// fetched with HTTP Range requests from the byte the decoder waits at,
// written at its place in the download's temporary file and handed to the
// stream as it arrives. The download goes on meanwhile and still writes
// every byte, so the cache file ends whole and byte for byte the served
// MP3; a range ends when the download has caught up with it.
//
// A range is taken only when it is the part asked for of the file the first
// answer served (net::fetch_range checks its head, and cuts it at that
// file's end) and its first bytes hold MP3 frames in the track's format;
// nothing of a refused range reaches the file or the stream. A server that
// answers a Range request with anything but a 206 is not asked again for
// this track, nor is one whose ranges failed a few times: the stream waits
// for the download, as on a slow line, and never plays from a wrong place.
//
// A range that meets the address expired (an answer of 401, 403, 404 or
// 410, or one that is no MP3 where the track's frames were) has the
// address looked up once more (once for the track) and is asked for once
// again there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "net/http.h"
#include "playback/address_renewal.h"
#include "playback/frame_check.h"
#include "playback/mp3_stream.h"

namespace velmo::player {

class RangeFetcher {
 public:
  // Starts a thread ("bf-range") that follows `stream`'s seeks until this is
  // destroyed, sleeping while the stream needs no new place. `whole` is what
  // the download's answer said of the file; `limits` are the download's: a
  // range may not reach past its size limit either. Throws std::system_error
  // when no thread can start.
  RangeFetcher(std::string url, std::filesystem::path partial_file, net::WholeFile whole,
               const net::TransferLimits& limits, std::shared_ptr<Mp3Stream> stream,
               AddressRenewal renewal = {});
  // Cancels the range under way and waits for the thread.
  ~RangeFetcher() = default;
  RangeFetcher(const RangeFetcher&) = delete;
  RangeFetcher& operator=(const RangeFetcher&) = delete;

  // Ranges whose answer was not used before the fetcher gives up on them.
  static constexpr int kMostFailedRanges = 3;

 private:
  struct Ended {
    std::size_t reached;
    bool failed;
    bool give_up;              // the server serves no ranges of this file
    std::string address_gone;  // why the address seems to have expired; empty: it has not
  };

  void run(std::stop_token stop);
  // fetch_from, with a failed transfer as a failed range.
  Ended try_from(std::size_t from, std::stop_token stop);
  Ended fetch_from(std::size_t from, std::stop_token stop);
  // Looks the address up anew, once for the track; false when that is done
  // already, cannot be done or failed.
  bool renew_address(const std::string& why);

  std::string url_;       // only the fetcher's thread changes it, once it runs
  bool renewed_ = false;  // only the fetcher's thread touches it
  const std::filesystem::path partial_file_;
  const net::WholeFile whole_;
  const net::TransferLimits limits_;
  const std::shared_ptr<Mp3Stream> stream_;
  const FrameFormat format_;  // the track's, which a range's frames must agree with
  const AddressRenewal renewal_;

  std::jthread thread_;  // last: started once the rest is ready, stopped and joined first
};

// How many times range fetchers have woken to look for a place to fetch,
// since the process started: they sleep while nothing is needed. For the
// tests and the benchmarks.
std::uint64_t range_fetcher_wake_ups();

}  // namespace velmo::player
