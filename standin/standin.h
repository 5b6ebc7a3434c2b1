// A stand-in for the music service, on 127.0.0.1 only. It answers the web
// interface's search and MP3 address look-up, the client search (/r.s), the
// address server (/anti.s) and the MP3 downloads the way the real service
// does, over a small bundled catalogue, and records every request it gets so
// tests can read them back. It can refuse on the web interface, as the real
// one does today.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct CatalogueTrack {
  std::int64_t rid;
  std::string name;
  std::string artist;
  std::string album;
  int duration_seconds;
  std::string tone_file;  // file name inside the tones folder, or an absolute path
  // The MP3 levels the search says are on offer, in kbit/s, best first.
  std::vector<int> offered_bitrates = {128};
  // The same track at 320 kbit/s, served when a look-up asks for it; empty:
  // the look-up falls back to `tone_file`, whatever the search said.
  std::string tone_file_320 = {};
};

// The bundled catalogue: mostly Chinese titles and artists, 37 tracks, then
// the long listing's, each backed by one of the committed tones
// (neighbouring tracks never share a tone).
// 江南 offers 320k and 128k and serves either; 可惜没如果 says the same but
// serves 128k whatever is asked; the others offer 128k only.
const std::vector<CatalogueTrack>& default_catalogue();
inline constexpr std::int64_t kTrue320Rid = 3426771;
inline constexpr std::int64_t kFalse320Rid = 54892037;

// A search for kLongListingKeyword finds kLongListingTracks tracks, four
// pages of 30, and no other keyword finds them; their rids run on from
// kLongListingFirstRid, in the order listed.
inline constexpr const char* kLongListingKeyword = "长列";
inline constexpr int kLongListingTracks = 95;
inline constexpr std::int64_t kLongListingFirstRid = 880001;

// A long track for benchmarks, backed by the MP3 at `mp3_path`, which the
// service says lasts `seconds`; a search for kBenchmarkKeyword lists it first.
inline constexpr std::int64_t kBenchmarkTrackRid = 999001;
inline constexpr const char* kBenchmarkKeyword = "基准";
CatalogueTrack benchmark_track(const std::string& mp3_path, int seconds = 240);
// The same MP3 as a second row after it, for ▶| to step to.
CatalogueTrack next_benchmark_track(const std::string& mp3_path, int seconds = 240);

// The folder holding the committed MP3 tones.
std::string tones_folder();

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;                                // the raw query string, without the leading '?'
  std::multimap<std::string, std::string> headers;  // httplib keeps no order
  int client_port = 0;                              // one per connection
};

// Ways the stand-in can be told to misbehave, one at a time. Those named for
// the search and the look-up spoil the web and the client interfaces alike.
enum class Misbehaviour {
  none,
  not_json,          // search and look-up answer "<html>…" with status 200
  missing_data,      // search answer without "data"
  missing_list,      // search answer with "data" but without "list"
  missing_url,       // look-up answer without "url"
  empty_list,        // search answer with an empty "list"
  rid_as_text,       // search answer gives every "rid" as a JSON string
  http_500_json,     // search and look-up answer status 500 with a valid JSON body
  slow,              // every answer (search, look-up, MP3) waits `delay` first
  mp3_not_found,     // MP3 downloads answer 404
  mp3_cut_short,     // MP3 downloads promise the full length, send half, close
  mp3_not_mp3,       // MP3 downloads answer plain text bytes with status 200
  data_is_array,     // search answer whose "data" is an array (the list itself)
  list_is_object,    // search answer whose "list" is an object keyed "0", "1", …
  rid_is_object,     // search answer gives every "rid" as {"id": <rid>}
  name_is_number,    // search answer gives every "name" as the number 12345
  url_is_number,     // look-up answer whose "url" is a number
  url_is_empty,      // look-up answer whose "url" is ""
  huge_answer,       // search, look-up and MP3 answer 50 MiB with status 200
  http_404,          // search, look-up and MP3 answer 404 with an HTML body
  http_500,          // search, look-up and MP3 answer 500 with an HTML body
  redirect_to_file,  // search, look-up and MP3 redirect to file:///etc/passwd
  body_cut_short,    // search, look-up and MP3 send half the promised body, close
  connection_reset,  // search, look-up and MP3 send half, then reset (TCP RST)
  mp3_endless,       // MP3: 200, no length (close-delimited), the track's bytes repeated fast, forever
  mp3_drip,          // MP3: 200, no length (chunked), kDripBytesPerSecond of the track's bytes, forever
  refused_json,      // search and look-up answer status 200 with kRefusedJson
  refused_text,      // search and look-up answer status 403, text/plain, refused_text()
  // The client interfaces' quirks; the web interface answers as usual.
  single_quoted,         // client search answers a JavaScript object in single quotes
  transient_empty_once,  // the next client search answers an empty page ("SHOW" "0"), then normal ones
  no_formats,            // client search tracks without "N_MINFO" and "MINFO"
  musirc_ids,            // client search ids as "MUSIRC_<rid>", without "DC_TARGETID"
  entities_in_names,     // client search titles and artists with HTML character references
  address_as_text,       // both forms of the address server answer the address as plain text
  address_failed,        // both forms of the address server answer "failed"
  // Faults met in the field.
  overlong_body,  // search, look-up and MP3 send kOverlongExcess after the promised length, a moment later
  mp3_html_page,  // MP3 downloads answer an HTML page with status 200
  mp3_empty,      // MP3 downloads answer an empty body with status 200
  mp3_wav,        // MP3 downloads answer a WAV (noise, 16-bit PCM) with status 200
  mp3_damaged,    // MP3 downloads answer the track with kDamagedBytes in its middle overwritten
  // Range answers met in the field. A download of the whole track answers
  // as usual; a Range request ("bytes=<from>-") meets the fault.
  range_redirect_with_content_range,  // a 302 carrying the Content-Range asked for, to a 206 of the
                                      // whole track from its first byte and without a Content-Range
  range_changed_file,                 // the range of another version: the track without its first
                                      // quarter, under another ETag and length
  range_past_end,                     // the range as asked for, its body running kPastEndBytes of the
                                      // track's start past the file's end
  range_html,                         // a 206 with the right Content-Range whose body is an HTML page
  range_other_version,                // the range of another version of the same length, under its
                                      // own ETag: If-Range ignored, as a server or cache may
  // Cover pictures (/pic/<rid>.jpg) met in the field; the rest answers as usual.
  cover_html_page,    // 200 with an HTML page
  cover_huge,         // 200 with kHugeCoverBytes that begin as a JPEG does
  cover_not_picture,  // 200 with a GIF, which a saved file's tag does not take
};

// What Misbehaviour::cover_huge sends: more than a cover ever holds.
inline constexpr std::size_t kHugeCoverBytes = 3 * 1024 * 1024;

// The picture the stand-in serves as a track's cover, at /pic/<rid>.jpg: a
// small JPEG of its own for each track.
std::string cover_bytes(std::int64_t rid);

// What Misbehaviour::range_past_end sends past the file's end.
inline constexpr std::size_t kPastEndBytes = 256 * 1024;

// How the web interface refuses, as the real one does today: its search
// answers one of the refusals it has been seen to give (status 200), its
// look-up the site's HTML page. The client interfaces answer as usual.
enum class WebRefusal {
  none,
  csrf_token_not_found,  // {"success":false,"message":"CSRF Token Not Found!",…}
  csrf_token_invalid,    // {"success":false,"message":"CSRF token Invalid!",…}
  request_illegal,       // {"success":false,"message":"The request is illegal!",…}
};

// The web search's answer under `refusal`.
std::string web_refusal_body(WebRefusal refusal);

// How much of a track Misbehaviour::mp3_damaged overwrites, from its middle on.
inline constexpr std::size_t kDamagedBytes = 3 * 1024;

// What Misbehaviour::overlong_body sends past the announced length: enough
// to look like the start of an answer to a client that reads it as one.
inline constexpr const char* kOverlongExcess = "<html><body>left over</body></html>\r\n";

// How fast Misbehaviour::mp3_drip sends.
inline constexpr std::size_t kDripBytesPerSecond = 1536;

// The body of Misbehaviour::refused_json.
inline constexpr const char* kRefusedJson = R"({"success":false,"message":"CSRF token Invalid!"})";

// The body of Misbehaviour::refused_text: "IPDeny" and a plain ASCII tail,
// kRefusedTextLength characters in all.
inline constexpr std::size_t kRefusedTextLength = 200;
std::string refused_text();

class StandIn {
 public:
  // Binds an OS-chosen port on 127.0.0.1 and serves on a thread of its own.
  explicit StandIn(std::vector<CatalogueTrack> catalogue = default_catalogue());
  // Binds the given port (0: OS-chosen). An idle connection is kept for
  // `keep_alive`: a second by default, so that the tests' many stand-ins
  // hold few idle workers; real servers keep one for a minute or more.
  StandIn(int port, std::vector<CatalogueTrack> catalogue,
          std::chrono::seconds keep_alive = std::chrono::seconds(1));
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  int port() const;
  std::string host() const;  // "127.0.0.1:<port>"

  void set_misbehaviour(Misbehaviour misbehaviour);
  void set_web_refusal(WebRefusal refusal);
  // The lyrics interface answers the site's HTML page while `lyrics_down`;
  // the song information answers "query failed" (status 301) the next
  // `song_info_failures` times it is asked.
  void set_lyrics_failures(bool lyrics_down, int song_info_failures);
  // Both lyrics interfaces answer every track with an empty list of lines.
  void set_lyrics_empty(bool empty);
  // Both lyrics interfaces wait this long before they answer (0: not at
  // all), for every track or only for the track `only_for`.
  void set_lyrics_delay(std::chrono::milliseconds delay, std::optional<std::int64_t> only_for = std::nullopt);
  // The lyrics interface answers `body` as it is, for every track; none:
  // the track's own lyrics again.
  void set_lyrics_answer(std::optional<std::string> body);
  void set_delay(std::chrono::milliseconds delay);  // for Misbehaviour::slow
  // An OPTIONS request (a client's warm-up) waits this long before its
  // answer (0: not at all), as a connection slow to make would.
  void set_options_delay(std::chrono::milliseconds delay);
  // A per-track MP3 delay, so that tests can order downloads (0: none).
  void set_mp3_delay(std::int64_t rid, std::chrono::milliseconds delay);
  // Paces a track's MP3 answers to `bytes_per_second` on average, in small
  // runs, with the full Content-Length promised up front (0: unpaced).
  void set_mp3_pace(std::int64_t rid, std::size_t bytes_per_second);
  // Paces the MP3 answers of every track without a pace of its own (0: unpaced).
  void set_default_mp3_pace(std::size_t bytes_per_second);
  // MP3 answers honour a Range request (206 with Content-Range, paced and
  // cut like the whole body) unless this is set: then they send the whole
  // body with 200, as servers that ignore Range do.
  void set_mp3_ranges_ignored(bool ignored);
  // A track's MP3 answers promise the full length, send `bytes` bytes of it
  // (paced if a pace is set), then close the connection.
  void set_mp3_cut_after(std::int64_t rid, std::size_t bytes);
  // A track's MP3 answers send every byte again.
  void clear_mp3_cut(std::int64_t rid);
  // Overrides the "url" member of the look-up answer for every track.
  void set_url_override(std::string url);
  // From now on the look-ups give out addresses signed with their time of
  // issue, and an MP3 request to one older than `lifetime`, or to one
  // without a signature (given out before), answers 403, as the service's
  // signed addresses do once they expire. None: addresses never expire, and
  // carry no signature (the default).
  void set_address_lifetime(std::optional<std::chrono::milliseconds> lifetime);

  std::vector<RecordedRequest> requests() const;
  void clear_requests();

  // The rids of the MP3 answers whose every byte went out, in the order they
  // finished. Only answers carrying a track's real bytes count. A client may
  // see its download end a moment before the rid shows up here.
  std::vector<std::int64_t> completed_mp3s() const;

  // The address this stand-in serves a track's MP3 at.
  std::string mp3_url(std::int64_t rid) const;

  // The exact bytes served for a track's MP3.
  std::string mp3_bytes(std::int64_t rid) const;

  // The ETag a track's MP3 answers carry.
  std::string mp3_etag(std::int64_t rid) const;

  // Blocks serving until stop() is called from another thread (used by the
  // executable).
  void wait();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Accepts connections on 127.0.0.1 and records each raw request head exactly
// as it arrived (request line and headers in order), then answers with a
// fixed status and body. For checking what a client puts on the wire.
class RawCapture {
 public:
  RawCapture(int status, std::string body);
  ~RawCapture();
  RawCapture(const RawCapture&) = delete;
  RawCapture& operator=(const RawCapture&) = delete;

  int port() const;
  std::string host() const;                        // "127.0.0.1:<port>"
  std::vector<std::string> request_heads() const;  // each up to "\r\n\r\n"

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
