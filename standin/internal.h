// What the stand-in's source files share among themselves; tests use
// standin.h only.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standin.h"

namespace standin::internal {

inline constexpr const char* kJson = "application/json";
inline constexpr const char* kHtml = "text/html";
inline constexpr const char* kText = "text/plain";
inline constexpr const char* kMp3 = "audio/mpeg";

// True for a run of at most 18 decimal digits, which fits an int64.
bool all_digits(const std::string& text);

// catalogue.cpp --------------------------------------------------------------

// A tone's bytes, read once per process however many stand-ins tests start.
std::shared_ptr<const std::string> tone_bytes(const std::string& file);

// answers.cpp ----------------------------------------------------------------

// Stable numbers derived from names, for the ids the real answers carry.
std::uint32_t fnv1a(const std::string& text);

// The tracks whose title, artist or album holds `key` (ASCII letters in any
// case), in catalogue order.
std::vector<const CatalogueTrack*> matching_tracks(const std::vector<CatalogueTrack>& tracks,
                                                   const std::string& key);

// A positive number given as digits, else `fallback`.
int positive_or(const std::string& text, int fallback);

// The catalogue as the search and look-up answers show it.
struct Listing {
  std::vector<CatalogueTrack> tracks;
  std::map<std::int64_t, int> track_numbers;  // position inside the album
  std::string base_url;                       // "http://127.0.0.1:<port>"

  explicit Listing(std::vector<CatalogueTrack> catalogue);
  const CatalogueTrack* find(std::int64_t rid) const;
};

// The address a track's MP3 is served at; `url_override` when given. A
// look-up `req` asking "br=320kmp3" of a track that has it gets its 320k
// MP3 (the address says "br=320"); any other, the 128k one.
std::string mp3_address(const Listing& listing, const CatalogueTrack& track,
                        const std::optional<std::string>& url_override, const httplib::Request& req);

// The search answer to the request's key, pn, rn and reqId, shaped by `mode`.
std::string search_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode);

// The look-up answer for the request's rid; "url" is `url_override` when
// given, else the track's address on this stand-in.
std::string look_up_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                           const std::optional<std::string>& url_override);

// {"code":200,"msg":"success","url":`url`} for a track, spoilt as `mode`
// says; without a track, a code of -1 and no "url".
std::string address_json(const CatalogueTrack* track, Misbehaviour mode, const std::string& url);

// The web look-up's answer once it closed: the site's HTML page.
std::string site_page();

// client_answers.cpp ---------------------------------------------------------

// The client search's answer (r.s) to the request's all, pn and rn, shaped by
// `mode`; `transient` makes it the empty page a repeat fills.
std::string client_search_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                                 bool transient);

// The address server's answer (anti.s) for the request's rid, in the form its
// type asks for (convert_url3: JSON; convert_url: text), shaped by `mode`.
std::string address_server_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                                  const std::optional<std::string>& url_override);

// lyrics_answers.cpp ---------------------------------------------------------

// The lyrics interface's answer for the request's musicId; a null list for
// a track not in the catalogue, an empty one when `empty`.
std::string lyrics_answer(const Listing& listing, const httplib::Request& req, bool empty);

// The mobile song information for the request's musicId, or its "query
// failed" (status 301) for a track not in the catalogue or when `query_fails`;
// with an empty list when `empty`.
std::string song_info_answer(const Listing& listing, const httplib::Request& req, bool query_fails,
                             bool empty);

// sender.cpp -----------------------------------------------------------------

enum class Endpoint { search, look_up, mp3 };

// Where a body's bytes come from: the run of them that starts at `offset`.
using Source = std::function<std::string_view(std::size_t offset)>;

// An answer's body and the way it goes out.
struct Body {
  const char* type = kJson;
  std::shared_ptr<const std::string> bytes;  // the body as one string, when it is one
  Source source;
  std::optional<std::size_t> length;          // none: no length promised, and no end
  bool chunked = false;                       // without a length: chunked rather than ended by closing
  std::size_t bytes_per_second = 0;           // 0: as fast as the client takes them
  std::size_t cut_at = std::string::npos;     // give up on reaching this offset,
  std::size_t cut_after = std::string::npos;  // or once this answer sent this many bytes
  bool reset = false;                         // giving up resets the connection rather than closing it
  std::function<void()> finished;             // runs right after the last byte went out
  std::string excess;  // sent a moment after the promised length, on the same connection
};

// Shuts down every connection this process accepted on `port`, so that
// stopping never waits for a client's idle kept-alive connection to time out.
void shut_down_connections(int port);

// `bytes`, whole and as fast as the client takes them.
Body whole_body(std::shared_ptr<const std::string> bytes, const char* type);

// Sends the answers' bodies and cuts off every body still going out when
// the stand-in stops, so that stopping never waits for a slow, paced or
// endless answer, nor for a client that stopped reading.
class Sender {
 public:
  // Sleeps, but gives up as soon as the stand-in stops: false then.
  bool pause(std::chrono::milliseconds duration);
  bool stopping() const;
  void stop();
  void wait_until_stopped();

  // Answers the misbehaviours every endpoint shows alike (faults.cpp);
  // false when the mode leaves the answer to the endpoint.
  bool answer_alike(Misbehaviour mode, Endpoint endpoint, const httplib::Request& req,
                    httplib::Response& res);

  void send(const httplib::Request& req, httplib::Response& res, Body body);

 private:
  struct Progress;
  bool pause_until(std::chrono::steady_clock::time_point due);
  // Sends the next run of `body` from `offset`, at most `length` bytes;
  // false ends the answer and closes the connection.
  bool send_some(const Body& body, Progress& progress, std::size_t offset, std::size_t length,
                 httplib::DataSink& sink, int sock);
  void send_excess(const Body& body, httplib::DataSink& sink);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::set<int> streaming_;  // sockets of streamed answers, cut off by stop()
};

// mp3_faults.cpp -------------------------------------------------------------

// The body an MP3 download answers in place of the track's `bytes` under
// one of the faults met in the field; none when `mode` is not one of them.
std::optional<Body> field_fault_mp3(Misbehaviour mode, const std::string& bytes);

// The ETag of an MP3 whose bytes are `bytes`.
std::string etag_of(const std::string& bytes);

// Answers a Range request for the MP3 `bytes` the way one of the range
// faults says; false when `mode` is none of them or `req` asks for no
// range, which then gets the usual answer.
bool answer_range_fault(Misbehaviour mode, const httplib::Request& req, httplib::Response& res,
                        const std::string& bytes);

// range_other_version.cpp -----------------------------------------------------

// Answers a Range request for the MP3 `bytes` as Misbehaviour::range_other_version
// says; false when `req` asks for no range.
bool answer_other_version_range(const httplib::Request& req, httplib::Response& res,
                                const std::string& bytes);

// faults.cpp -----------------------------------------------------------------

// Spoils `body` the way `mode` spoils the endpoint's bodies, if it does.
void spoil(Body& body, Misbehaviour mode, Endpoint endpoint);

}  // namespace standin::internal
