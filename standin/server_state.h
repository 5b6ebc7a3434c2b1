// The stand-in server's state and the helpers its routes share; each
// route's answers are in a file of their own (search_routes.cpp,
// lyrics_routes.cpp, mp3_route.cpp), the server's life in standin.cpp and
// what tests set and read in controls.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "standin.h"

namespace standin {

using internal::Endpoint;

struct StandIn::Impl {
  explicit Impl(std::vector<CatalogueTrack> catalogue) : listing(std::move(catalogue)) {
    for (const auto& track : listing.tracks) {
      const auto& bytes = mp3s.emplace(track.rid, internal::tone_bytes(track.tone_file)).first->second;
      etags.emplace(track.rid, internal::etag_of(*bytes));
      if (!track.tone_file_320.empty())
        mp3s_320.emplace(track.rid, internal::tone_bytes(track.tone_file_320));
    }
  }

  internal::Listing listing;
  std::map<std::int64_t, std::shared_ptr<const std::string>> mp3s;
  std::map<std::int64_t, std::string> etags;
  std::map<std::int64_t, std::shared_ptr<const std::string>> mp3s_320;  // served for "br=320"
  internal::Sender sender;

  httplib::Server server;
  std::thread thread;
  std::atomic<bool> listen_returned{false};
  std::atomic<bool> server_stopped{false};
  int port = 0;

  mutable std::mutex mutex;  // guards everything below
  Misbehaviour misbehaviour = Misbehaviour::none;
  bool transient_page_due = false;  // for Misbehaviour::transient_empty_once
  WebRefusal web_refusal = WebRefusal::none;
  bool lyrics_down = false;
  int song_info_failures = 0;
  bool lyrics_empty = false;
  std::chrono::milliseconds lyrics_delay{0};
  std::optional<std::string> lyrics_delayed_for;  // the musicId delayed; none: every track
  std::optional<std::string> lyrics_body;         // answered as it is, in place of the lyrics
  std::chrono::milliseconds delay{2000};
  std::map<std::int64_t, std::chrono::milliseconds> mp3_delays;
  std::chrono::milliseconds options_delay{0};
  std::map<std::int64_t, std::size_t> mp3_paces;
  std::size_t default_mp3_pace = 0;
  bool mp3_ranges_ignored = false;
  std::map<std::int64_t, std::size_t> mp3_cuts;
  std::optional<std::string> url_override;
  std::optional<std::chrono::milliseconds> address_lifetime;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::vector<RecordedRequest> recorded;
  std::vector<std::int64_t> completed;

  bool ranges_ignored() const {
    std::lock_guard lock(mutex);
    return mp3_ranges_ignored;
  }

  Misbehaviour current() const {
    std::lock_guard lock(mutex);
    return misbehaviour;
  }

  WebRefusal current_web_refusal() const {
    std::lock_guard lock(mutex);
    return web_refusal;
  }

  // The address a look-up gives out for the request's rid: signed with its
  // time of issue while addresses expire, else the override, if any.
  std::optional<std::string> address_to_give_out(const httplib::Request& req) const {
    std::lock_guard lock(mutex);
    std::string rid = req.get_param_value("rid");
    if (rid.starts_with("MUSIC_")) rid.erase(0, 6);
    if (url_override || !address_lifetime || !internal::all_digits(rid)) return url_override;
    const auto issued =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return listing.base_url + "/mp3/" + rid + ".mp3?issued=" + std::to_string(issued.count());
  }

  // Whether an MP3 request's address has expired: too old, or unsigned.
  bool address_expired(const httplib::Request& req) const {
    std::lock_guard lock(mutex);
    if (!address_lifetime) return false;
    const std::string issued = req.get_param_value("issued");
    if (!internal::all_digits(issued)) return true;
    const std::chrono::milliseconds age =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started) -
        std::chrono::milliseconds(std::stoll(issued));
    return age > *address_lifetime;
  }

  void pause_if_slow() {
    std::chrono::milliseconds duration{0};
    {
      std::lock_guard lock(mutex);
      if (misbehaviour == Misbehaviour::slow) duration = delay;
    }
    sender.pause(duration);
  }

  void pause_before_options() {
    std::chrono::milliseconds duration{0};
    {
      std::lock_guard lock(mutex);
      duration = options_delay;
    }
    sender.pause(duration);
  }

  void record(const httplib::Request& req) {
    RecordedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    entry.client_port = req.remote_port;
    auto mark = req.target.find('?');
    if (mark != std::string::npos) entry.query = req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers) {
      // httplib adds the socket's addresses as headers; they never were.
      if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") {
        continue;
      }
      entry.headers.emplace(name, value);
    }
    std::lock_guard lock(mutex);
    recorded.push_back(std::move(entry));
  }

  void send_json(const httplib::Request& req, httplib::Response& res, Misbehaviour mode, Endpoint endpoint,
                 std::string json) {
    internal::Body body =
        internal::whole_body(std::make_shared<const std::string>(std::move(json)), internal::kJson);
    internal::spoil(body, mode, endpoint);
    sender.send(req, res, std::move(body));
  }

  // The routes' answers.
  void search(const httplib::Request& req, httplib::Response& res);
  void look_up(const httplib::Request& req, httplib::Response& res);
  void client_search(const httplib::Request& req, httplib::Response& res);
  void address_server(const httplib::Request& req, httplib::Response& res);
  // Waits as the lyrics interfaces are told to; whether they answer empty.
  bool pause_for_lyrics(const httplib::Request& req);
  void lyrics(const httplib::Request& req, httplib::Response& res);
  void song_info(const httplib::Request& req, httplib::Response& res);
  void mp3(const httplib::Request& req, httplib::Response& res);
  void cover(const httplib::Request& req, httplib::Response& res);
};

}  // namespace standin
