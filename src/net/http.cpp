#include "net/http.h"

#include "net/connections.h"
#include "net/curl_api.h"
#include "net/partial_file.h"
#include "support/paths.h"
#include "support/thread_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace velmo::net {

TransferLimits service_request_limits() {
  TransferLimits limits;
  limits.total_timeout = std::chrono::seconds(20);
  limits.max_body_bytes = 4 * 1024 * 1024;  // a page of 30 tracks is some 30 KiB
  return limits;
}

TransferLimits download_limits() {
  TransferLimits limits;
  limits.low_speed_bytes = 1024;
  limits.low_speed_time = std::chrono::seconds(30);
  // Tracks are some 4 MB at 128 kbit/s; an hour-long one some 60 MB. A body
  // that goes on past this is no track, and would fill the disk.
  limits.max_body_bytes = 200 * 1024 * 1024;
  return limits;
}

TransferLimits save_limits() {
  TransferLimits limits = download_limits();
  // The window waits for a save: a server that drips just fast enough to
  // pass the stall limit must not hold it for ever.
  limits.total_timeout = std::chrono::minutes(10);
  return limits;
}

namespace {

// Failures that bytes left on a kept-alive connection cause, or its close by
// the server as the request went out.
bool spoilt_connection_failure(CURLcode result) {
  switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // "Received HTTP/0.9 when not allowed"
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return true;
    default:
      return false;
  }
}

// One transfer on a pooled easy handle, with its error text.
class Transfer {
 public:
  Transfer(const std::string& url, const TransferLimits& limits, bool for_warm_up = false)
      : api_(curl()), handle_(url, limits.no_idle_connections, for_warm_up) {
    set(CURLOPT_ERRORBUFFER, error_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  template <typename Value>
  void set(CURLoption option, Value value) {
    api_.easy_setopt(handle_.get(), option, value);
  }

  // `body_started` tells whether any byte of the body has been taken. A
  // request that fails on a kept-alive connection before that is sent once
  // more on a new connection: the old one was most likely spoilt by what an
  // earlier answer left on it.
  void perform(const std::string& what, const std::function<bool()>& body_started) {
    CURLcode result = api_.easy_perform(handle_.get());
    if (result != CURLE_OK && spoilt_connection_failure(result) && reused_connection() && !body_started()) {
      error_[0] = '\0';
      set(CURLOPT_FRESH_CONNECT, 1L);
      result = api_.easy_perform(handle_.get());
    }
    if (result == CURLE_OK) return;
    const std::string detail = error_[0] != '\0' ? error_ : api_.easy_strerror(result);
    if (result == CURLE_HTTP_RETURNED_ERROR) throw HttpStatusFailure(what + ": " + detail, status());
    throw std::runtime_error(what + ": " + detail);
  }

  long status() const {
    long code = 0;
    api_.easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // The body's length as the answer's head announced it; 0 when it did not.
  std::size_t announced_length() const {
    curl_off_t length = -1;
    if (api_.easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return 0;
    return length > 0 ? static_cast<std::size_t>(length) : 0;
  }

 private:
  bool reused_connection() {
    long new_connections = 1;
    return api_.easy_getinfo(handle_.get(), CURLINFO_NUM_CONNECTS, &new_connections) == CURLE_OK &&
           new_connections == 0;
  }

  const CurlApi& api_;
  PooledHandle handle_;
  char error_[CURL_ERROR_SIZE] = {};
};

// Owns a header list for the length of a transfer.
class HeaderList {
 public:
  explicit HeaderList(const std::vector<Header>& headers) : api_(curl()) {
    for (const auto& [field, value] : headers) {
      curl_slist* extended = api_.slist_append(list_, (field + ": " + value).c_str());
      if (extended == nullptr) throw std::runtime_error("cannot build the request headers");
      list_ = extended;
    }
  }
  ~HeaderList() { api_.slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  curl_slist* get() const { return list_; }

 private:
  const CurlApi& api_;
  curl_slist* list_ = nullptr;
};

void set_common_options(Transfer& transfer, const std::string& url, const TransferLimits& limits) {
  transfer.set(CURLOPT_URL, url.c_str());
  transfer.set(CURLOPT_NOSIGNAL, 1L);  // transfers run on worker threads too
  transfer.set(CURLOPT_PROTOCOLS_STR, "http,https");
  transfer.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  transfer.set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  transfer.set(CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  transfer.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  if (limits.max_body_bytes != 0) {
    transfer.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  }
}

// An MP3, whole or a range of it: redirects followed within http and https,
// and a status of 400 or above a failure.
void set_mp3_options(Transfer& transfer) {
  transfer.set(CURLOPT_FOLLOWLOCATION, 1L);
  transfer.set(CURLOPT_MAXREDIRS, 10L);
  transfer.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  transfer.set(CURLOPT_FAILONERROR, 1L);
}

struct BodyBuffer {
  std::string body;
  std::size_t limit;
};

size_t append_to_buffer(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<BodyBuffer*>(user);
  const size_t bytes = size * count;
  // The size limit also holds for answers that announce no length.
  if (buffer->limit != 0 && buffer->body.size() + bytes > buffer->limit) return 0;
  buffer->body.append(data, bytes);
  return bytes;
}

// The head of the final answer, as far as it has come. libcurl hands every
// answer's head to the header callback, a redirect's too: what a head said
// is forgotten at the next status line.
struct AnswerHead {
  std::optional<std::string> content_range;
  std::string etag;
  std::string last_modified;
};

// The value of header line `line` when it is field `name` (lower case).
std::optional<std::string_view> field_value(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  }
  line.remove_prefix(name.size() + 1);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  const std::size_t last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

size_t read_head_line(char* data, size_t size, size_t count, void* user) {
  auto* head = static_cast<AnswerHead*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    *head = {};
  } else if (const auto range = field_value(line, "content-range")) {
    head->content_range = std::string(*range);
  } else if (const auto etag = field_value(line, "etag")) {
    head->etag = *etag;
  } else if (const auto modified = field_value(line, "last-modified")) {
    head->last_modified = *modified;
  }
  return size * count;
}

// The body of an MP3 going into its partial file, and who watches it grow.
// The size limit also holds for answers that announce no length.
struct FileSink {
  const Transfer& transfer;
  const AnswerHead& head;
  std::FILE* file;
  const std::filesystem::path& path;
  const BodyObserver& observer;
  std::size_t limit;
  const std::function<bool()>& keep_going;
  std::size_t written = 0;
  std::optional<WholeFile> whole = std::nullopt;  // read from the head at the first byte
  bool too_large = false;
  bool cancelled = false;
  std::exception_ptr observer_failure = nullptr;  // rethrown once libcurl has returned
};

int keep_file_going(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<FileSink*>(user);
  if (sink->keep_going()) return 0;
  sink->cancelled = true;
  return 1;  // ends the transfer
}

bool rest_by_ranges(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const RestByRanges&) {
    return true;
  } catch (...) {
    return false;
  }
}

size_t append_to_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t bytes = size * count;
  if (!sink->whole) {
    sink->whole = WholeFile{sink->transfer.announced_length(),
                            range_validator(sink->head.etag, sink->head.last_modified)};
  }
  if (sink->limit != 0 && sink->written + bytes > sink->limit) {
    sink->too_large = true;
    return 0;
  }
  const size_t written = std::fwrite(data, 1, bytes, sink->file);
  sink->written += written;
  if (!sink->observer || written != bytes) return written;
  // The observer reads the file through a descriptor of its own.
  if (std::fflush(sink->file) != 0) return 0;
  try {
    sink->observer(BodySoFar{sink->path, sink->written, *sink->whole});
  } catch (...) {
    sink->observer_failure = std::current_exception();
    return 0;  // ends the transfer
  }
  return bytes;
}

// A ranged body on its way to its sink, once its head has been found to be
// the range asked for.
struct RangeReceiver {
  const Transfer& transfer;
  const AnswerHead& head;
  const RangeSink& sink;
  const std::function<bool()>& keep_going;
  std::size_t from;
  const WholeFile& whole;
  std::optional<RangeVerdict> verdict = std::nullopt;  // read at the body's first byte
  bool cancelled = false;
  bool past_end = false;
  std::size_t received = 0;
};

// The final head, read once at the body's first byte or the answer's end.
const RangeVerdict& verdict_of(RangeReceiver& receiver) {
  if (!receiver.verdict) {
    receiver.verdict = read_range_answer(receiver.transfer.status(), receiver.head.content_range,
                                         Validators{receiver.head.etag, receiver.head.last_modified},
                                         receiver.from, receiver.whole);
    if (receiver.verdict->usable && receiver.whole.length != 0) {
      receiver.verdict->end = std::min(receiver.verdict->end, receiver.whole.length);
    }
  }
  return *receiver.verdict;
}

size_t pass_range_on(char* data, size_t size, size_t count, void* user) {
  auto* receiver = static_cast<RangeReceiver*>(user);
  const size_t bytes = size * count;
  const RangeVerdict& verdict = verdict_of(*receiver);
  if (!verdict.usable) return 0;  // never handed on as this range
  const std::size_t offset = receiver->from + receiver->received;
  // Never a byte past what the range said, nor past the file's end.
  const std::size_t room = verdict.end > offset ? verdict.end - offset : 0;
  const std::size_t taken = std::min(bytes, room);
  if (taken > 0 && !receiver->sink(data, taken, offset)) {
    receiver->cancelled = true;
    return 0;
  }
  receiver->received += taken;
  if (taken < bytes) {
    receiver->past_end = true;
    return 0;
  }
  return bytes;
}

int keep_range_going(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* receiver = static_cast<RangeReceiver*>(user);
  if (receiver->keep_going()) return 0;
  receiver->cancelled = true;
  return 1;  // ends the transfer
}

}  // namespace

HttpAnswer http_get_answer(const std::string& url, const std::vector<Header>& headers,
                           const TransferLimits& limits) {
  Transfer transfer(url, limits);
  set_common_options(transfer, url, limits);
  const HeaderList header_list(headers);
  transfer.set(CURLOPT_HTTPHEADER, header_list.get());

  BodyBuffer buffer{{}, limits.max_body_bytes};
  transfer.set(CURLOPT_WRITEFUNCTION, append_to_buffer);
  transfer.set(CURLOPT_WRITEDATA, &buffer);
  transfer.perform("GET " + url, [&buffer] { return !buffer.body.empty(); });
  return HttpAnswer{transfer.status(), std::move(buffer.body)};
}

bool address_gone(long status) { return status == 401 || status == 403 || status == 404 || status == 410; }

std::string http_get(const std::string& url, const std::vector<Header>& headers,
                     const TransferLimits& limits) {
  return http_get_answer(url, headers, limits).body;
}

RangeResult fetch_range(const std::string& url, std::size_t from, const WholeFile& whole,
                        const TransferLimits& limits, const RangeSink& sink,
                        const std::function<bool()>& keep_going) {
  Transfer transfer(url, limits);
  set_common_options(transfer, url, limits);
  set_mp3_options(transfer);
  const std::string range = std::to_string(from) + "-";
  transfer.set(CURLOPT_RANGE, range.c_str());
  // A file changed since the first answer comes whole (200), not as a range
  // of another version; a server or cache that ignores If-Range sends the
  // range of the version it has, which read_range_answer refuses by its
  // validator.
  std::vector<Header> headers;
  if (!whole.validator.empty()) headers.emplace_back("If-Range", whole.validator);
  const HeaderList header_list(headers);
  transfer.set(CURLOPT_HTTPHEADER, header_list.get());

  AnswerHead head;
  RangeReceiver receiver{transfer, head, sink, keep_going, from, whole};
  transfer.set(CURLOPT_HEADERFUNCTION, read_head_line);
  transfer.set(CURLOPT_HEADERDATA, &head);
  transfer.set(CURLOPT_WRITEFUNCTION, pass_range_on);
  transfer.set(CURLOPT_WRITEDATA, &receiver);
  transfer.set(CURLOPT_XFERINFOFUNCTION, keep_range_going);
  transfer.set(CURLOPT_XFERINFODATA, &receiver);
  transfer.set(CURLOPT_NOPROGRESS, 0L);
  // Why the answer is not the range asked for; none when it is.
  const auto refusal = [&]() -> std::optional<RangeResult> {
    const RangeVerdict& verdict = verdict_of(receiver);
    if (!verdict.usable) {
      const bool ignored = transfer.status() != 206;
      return RangeResult{ignored ? RangeOutcome::ignored : RangeOutcome::refused, verdict.why,
                         transfer.status()};
    }
    if (receiver.past_end) {
      return RangeResult{RangeOutcome::refused, "the body runs past the file's end", transfer.status()};
    }
    return std::nullopt;
  };
  try {
    transfer.perform("GET " + url + " from byte " + std::to_string(from),
                     [&receiver] { return receiver.received > 0; });
  } catch (const std::runtime_error&) {
    if (receiver.cancelled) return {RangeOutcome::cancelled, {}};
    // A body refused at its first byte ends the transfer as a failure.
    if (receiver.verdict) {
      if (auto refused = refusal()) return *refused;
    }
    throw;
  }
  if (auto refused = refusal()) return *refused;  // also an empty body, judged by its head alone
  return {RangeOutcome::served, {}};
}

namespace {

// Carries "OPTIONS *" to `url`'s origin, leaving the connection idle.
void warm_connection(const std::string& url) noexcept {
  try {
    Transfer transfer(url, service_request_limits(), /*for_warm_up=*/true);
    set_common_options(transfer, url, service_request_limits());
    transfer.set(CURLOPT_CUSTOMREQUEST, "OPTIONS");
    transfer.set(CURLOPT_REQUEST_TARGET, "*");
    BodyBuffer buffer{{}, service_request_limits().max_body_bytes};
    transfer.set(CURLOPT_WRITEFUNCTION, append_to_buffer);
    transfer.set(CURLOPT_WRITEDATA, &buffer);
    transfer.perform("OPTIONS " + url, [] { return true; });
  } catch (...) {
    // The next transfer connects itself.
  }
}

}  // namespace

void warm_connection_beside(const std::string& url) noexcept {
  try {
    if (idles_for(url)) return;
    // Claimed here, before the thread runs: a transfer that starts at once
    // after this call already waits for the warm connection.
    auto claim = std::make_unique<WarmUpClaim>(url);
    if (!claim->held()) return;
    std::thread warmer([url, claim = std::move(claim)] { warm_connection(url); });
    name_thread(warmer, "bf-warm");
    warmer.detach();
  } catch (...) {
    // No thread: the next transfer there connects itself.
  }
}

Placed fetch_to_file(const std::string& url, const std::filesystem::path& path, const FetchOptions& options,
                     const RestOfBody& rest) {
  const TransferLimits& limits = options.limits;
  Transfer transfer(url, limits);
  set_common_options(transfer, url, limits);
  set_mp3_options(transfer);
  // A track is megabytes: reads of 512 KiB instead of libcurl's 16 KiB make
  // far fewer calls into the network and the file system, and the first
  // sound comes sooner.
  transfer.set(CURLOPT_BUFFERSIZE, 512L * 1024);

  AnswerHead head;
  transfer.set(CURLOPT_HEADERFUNCTION, read_head_line);
  transfer.set(CURLOPT_HEADERDATA, &head);
  PartialFile partial(path);
  FileSink sink{
      transfer,          head, partial.file(), partial.path(), options.observer, limits.max_body_bytes,
      options.keep_going};
  transfer.set(CURLOPT_WRITEFUNCTION, append_to_file);
  transfer.set(CURLOPT_WRITEDATA, &sink);
  if (options.keep_going) {
    transfer.set(CURLOPT_XFERINFOFUNCTION, keep_file_going);
    transfer.set(CURLOPT_XFERINFODATA, &sink);
    transfer.set(CURLOPT_NOPROGRESS, 0L);
  }
  bool rest_wanted = false;
  try {
    transfer.perform("GET " + url, [&sink] { return sink.written > 0; });
  } catch (const std::runtime_error& failure) {
    rest_wanted = sink.observer_failure && rest_by_ranges(sink.observer_failure) && rest && sink.whole &&
                  sink.whole->length != 0;
    if (!rest_wanted) {
      if (sink.observer_failure) std::rethrow_exception(sink.observer_failure);
      if (sink.cancelled) throw TransferCancelled("GET " + url + ": cancelled");
      if (address_gone(transfer.status())) throw AddressRefused(failure.what(), transfer.status());
      if (sink.too_large) {
        throw std::runtime_error("GET " + url + ": the body is larger than " +
                                 std::to_string(limits.max_body_bytes) + " bytes");
      }
      throw;
    }
  }
  if (rest_wanted) {
    if (std::fflush(partial.file()) != 0)
      throw std::runtime_error("cannot write " + utf8_from_path(partial.path()));
    rest(BodySoFar{partial.path(), sink.written, *sink.whole});
  }
  if (std::fflush(partial.file()) != 0)
    throw std::runtime_error("cannot write " + utf8_from_path(partial.path()));
  // The folder may have gone while the body came (removed, or moved aside).
  try {
    partial.check_in_place();
  } catch (const std::runtime_error& gone) {
    throw std::runtime_error("GET " + url + ": " + gone.what());
  }
  // Ranges written beside the download must have agreed with it: none may
  // have left a byte past its end.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(partial.path(), error);
  if (error)
    throw std::runtime_error("cannot read the size of " + utf8_from_path(partial.path()) + ": " +
                             error.message());
  const std::size_t expected = sink.whole && sink.whole->length != 0 ? sink.whole->length : sink.written;
  if (size != expected) {
    throw std::runtime_error("GET " + url + ": the file holds " + std::to_string(size) + " bytes, not the " +
                             std::to_string(expected) + " of the answer");
  }
  if (options.check) {
    try {
      options.check(partial.path());
    } catch (const std::exception& refusal) {
      throw AddressRefused("GET " + url + ": " + refusal.what(), transfer.status());
    }
  }
  if (options.finishing.finish) options.finishing.finish(partial.path());
  if (options.placement == Placement::beside_others)
    return partial.commit_beside_others(options.durability, options.finishing.same_track);
  partial.commit(options.durability);
  return {path, false};
}

}  // namespace velmo::net
