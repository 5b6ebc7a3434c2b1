// The part of a track that a seek needs before the download has brought it:
// fetched with HTTP Range requests from the byte the decoder waits at,
// written at its place in the download's temporary file and handed to the
// stream as it arrives. The download goes on meanwhile and still writes
// every byte, so the cache file ends whole and byte for byte the served
// MP3; a range ends when the download has caught up with it.
//
// A server that answers a Range request with the whole body is not asked
// again for this track: the stream waits for the download, as on a slow
// line, and never plays from a wrong place.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/http.h"
#include "playback/mp3_stream.h"

namespace velmo::player {

class RangeFetcher {
 public:
  // Starts a thread ("bf-range") that follows `stream`'s seeks until this is
  // destroyed. `limits` are the download's: a range may not reach past its
  // size limit either. Throws std::system_error when no thread can start.
  RangeFetcher(std::string url, std::filesystem::path partial_file, const net::TransferLimits& limits,
               std::shared_ptr<Mp3Stream> stream);
  // Cancels the range under way and waits for the thread.
  ~RangeFetcher();
  RangeFetcher(const RangeFetcher&) = delete;
  RangeFetcher& operator=(const RangeFetcher&) = delete;

 private:
  void run();
  std::size_t fetch_from(std::size_t from);
  bool stopping();

  const std::string url_;
  const std::filesystem::path partial_file_;
  const net::TransferLimits limits_;
  const std::shared_ptr<Mp3Stream> stream_;

  // Set by the destructor under `mutex_`; the thread waits on `wake_`.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;

  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace velmo::player
