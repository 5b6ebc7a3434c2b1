// Synchronous HTTP GETs on the calling thread, with libcurl.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "net/partial_file.h"
#include "net/range_answer.h"

namespace velmo::net {

// A request header: field name and value.
using Header = std::pair<std::string, std::string>;

struct TransferLimits {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{0};  // 0: no limit
  // Give up when fewer than `low_speed_bytes` per second arrive for
  // `low_speed_time` (0: no such limit).
  long low_speed_bytes = 0;
  std::chrono::seconds low_speed_time{0};
  std::size_t max_body_bytes = 0;  // 0: no limit
  // A new connection, closed at the end, and the idle ones left alone: for
  // a request that goes beside one that someone waits for (a track's lyrics
  // beside its download and the next look-up), which would otherwise take
  // the warm connection that one needs and leave it a new one, a round trip
  // slower.
  bool no_idle_connections = false;
};

// Service requests: a JSON answer arrives whole within 20 s or not at all.
TransferLimits service_request_limits();
// MP3 downloads for playback: no total limit, so a large track on a slow
// line still arrives, but a stalled one is given up, and none grows past
// 200 MiB.
TransferLimits download_limits();
// Saving a track: as a download, and done within 10 minutes.
TransferLimits save_limits();

// A transfer that failed on its answer's status (400 or above): the MP3
// fetches fail so.
class HttpStatusFailure : public std::runtime_error {
 public:
  HttpStatusFailure(const std::string& what, long status) : std::runtime_error(what), status_(status) {}
  long status() const { return status_; }

 private:
  long status_;
};

// Whether an MP3 address answered as one that no longer serves its file:
// the service signs its addresses for a while, and an expired one answers
// 401, 403, 404 or 410.
bool address_gone(long status);

// An answer's HTTP status and its body.
struct HttpAnswer {
  long status = 0;
  std::string body;
};

// The answer whatever its HTTP status. Throws std::runtime_error when the
// transfer fails.
HttpAnswer http_get_answer(const std::string& url, const std::vector<Header>& headers,
                           const TransferLimits& limits);

// The body of http_get_answer.
std::string http_get(const std::string& url, const std::vector<Header>& headers,
                     const TransferLimits& limits);

// Opens a connection to the scheme, host and port of `url` on a short-lived
// thread and leaves it idle for the next transfer there, unless one idles
// there already (or another warm-up there is under way): for a transfer
// that holds its own for long, or one that follows a round trip elsewhere.
// A transfer there that starts meanwhile waits a short while for it
// (PooledHandle) instead of opening one more. libcurl keeps only a
// connection that has carried a request, so it carries the one that asks
// nothing of a resource, "OPTIONS *". Any failure is left for that next
// transfer, which then connects itself.
void warm_connection_beside(const std::string& url) noexcept;

// A body on its way into its partial file: the file's path and how many
// bytes it holds now, all of them readable through a descriptor of the
// observer's own (the file is renamed into place later, so such a
// descriptor stays valid), and what the answer's head said of the whole
// file.
struct BodySoFar {
  const std::filesystem::path& partial_file;
  std::size_t bytes_written;
  const WholeFile& whole;
};

// Told of each run of a body written into its temporary file, on the
// transferring thread. An exception it throws ends the transfer and leaves
// fetch_to_file as it is.
using BodyObserver = std::function<void(const BodySoFar& body)>;

// Told of the partial file once the whole body is in it, before it replaces
// anything: an exception it throws refuses the body, and the transfer fails
// with its reason.
using BodyCheck = std::function<void(const std::filesystem::path& partial_file)>;

// Thrown by a BodyObserver to end the transfer where the body stands and
// have fetch_to_file's `rest` bring the rest of it with ranges: for a body
// whose answer announced its length, when the bytes needed next lie far
// ahead of those arriving.
struct RestByRanges {};

// Brings the rest of the body into the partial file with ranges
// (fetch_range), on the transferring thread, after an observer threw
// RestByRanges: `body` tells how much the transfer had written. Throws
// when it cannot bring every byte; the file is then removed.
using RestOfBody = std::function<void(const BodySoFar& body)>;

// How a saved file is finished before it takes its name: `finish` is told
// of the partial file once the check has passed (a saved track's tags are
// written then; what it throws fails the transfer as it is, and the partial
// file goes); with Placement::beside_others, `same_track` tells a file that
// holds the name for this track saved before.
struct Finishing {
  BodyCheck finish;  // none: the body as it came
  SameTrack same_track;
};

struct FetchOptions {
  TransferLimits limits = download_limits();
  Durability durability = Durability::keep;
  Placement placement = Placement::replace;
  BodyObserver observer;  // none: nobody watches
  BodyCheck check;        // none: any body is taken
  // Asked now and then, also while nothing arrives; false ends the transfer
  // with TransferCancelled. None: it runs to its end.
  std::function<bool()> keep_going;
  Finishing finishing = {};  // none: the body as it came, placed by its bytes alone
};

// fetch_to_file's failure when the answer says the address serves no such
// file (401, 403, 404 or 410) or serves something the check refuses where
// the file was: what a signed address answers once it has expired. Its
// status is the answer's, so that it is also the HttpStatusFailure that
// playback looks for.
struct AddressRefused : HttpStatusFailure {
  using HttpStatusFailure::HttpStatusFailure;
};

// fetch_to_file's failure when its keep_going said to stop.
struct TransferCancelled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A plain GET, without the service's header set, whose body is written into
// `path`. Only http and https are fetched, redirects included, and a status
// of 400 or above is a failure. The body goes into a partial file beside
// `path` that replaces `path` only once it has arrived whole: a failed
// transfer leaves any earlier file untouched and nothing half-written.
// Others may write ranges of the body into the partial file meanwhile
// (fetch_range); it replaces `path` only when it then holds exactly the
// bytes the answer announced (or, when it announced none, that it sent),
// and is removed otherwise. An observer may end the transfer early for
// `rest` to bring the rest (RestByRanges; without `rest`, that fails the
// transfer); the same rule holds for the file it leaves. Throws
// AddressRefused, TransferCancelled or another std::runtime_error.
Placed fetch_to_file(const std::string& url, const std::filesystem::path& path,
                     const FetchOptions& options = {}, const RestOfBody& rest = {});

// What a ranged GET ended with.
enum class RangeOutcome {
  served,     // the server sent the range, to the body's end or the file's
  ignored,    // the server answered with something else than a 206: it serves no ranges
  refused,    // a 206 that is not the range asked for of the same file, or runs past its end
  cancelled,  // the sink or `keep_going` asked to stop
};

struct RangeResult {
  RangeOutcome outcome = RangeOutcome::cancelled;
  std::string why;  // for ignored and refused
  long status = 0;  // the final answer's, for ignored and refused
};

// Takes a run of a ranged body: `bytes` bytes that belong at `offset` of the
// whole body. Returns false to stop the transfer.
using RangeSink = std::function<bool(const char* data, std::size_t bytes, std::size_t offset)>;

// A GET of `url` from byte `from` on ("Range: bytes=<from>-"), as
// fetch_to_file fetches, within `limits`, and with If-Range carrying the
// first answer's validator. Only the final answer's head counts (not a
// redirect's), and its body goes to `sink` only when read_range_answer
// (range_answer.h) finds it the range asked for of the file `whole` tells
// of; never a byte past that file's end (the range is refused when the body
// runs past it). `keep_going` is asked now and then, also while nothing
// arrives; false cancels the transfer. Throws std::runtime_error when the
// transfer fails.
RangeResult fetch_range(const std::string& url, std::size_t from, const WholeFile& whole,
                        const TransferLimits& limits, const RangeSink& sink,
                        const std::function<bool()>& keep_going);

}  // namespace velmo::net
