// The stand-in's server: its routes, its settings and what it records.
#include "standin.h"

#include <sys/socket.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "internal.h"

namespace standin {

using internal::Endpoint;

struct StandIn::Impl {
  explicit Impl(std::vector<CatalogueTrack> catalogue) : listing(std::move(catalogue)) {
    for (const auto& track : listing.tracks) {
      const auto& bytes = mp3s.emplace(track.rid, internal::tone_bytes(track.tone_file)).first->second;
      etags.emplace(track.rid, internal::etag_of(*bytes));
    }
  }

  internal::Listing listing;
  std::map<std::int64_t, std::shared_ptr<const std::string>> mp3s;
  std::map<std::int64_t, std::string> etags;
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

  void search(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    if (const WebRefusal refusal = current_web_refusal(); refusal != WebRefusal::none) {
      res.set_content(web_refusal_body(refusal), internal::kJson);
      return;
    }
    const Misbehaviour mode = current();
    if (sender.answer_alike(mode, Endpoint::search, req, res)) return;
    // A 500 still carries a well-formed answer, so only the status tells.
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    send_json(req, res, mode, Endpoint::search, internal::search_answer(listing, req, mode));
  }

  void look_up(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    if (current_web_refusal() != WebRefusal::none) {
      res.set_content(internal::site_page(), internal::kHtml);
      return;
    }
    const Misbehaviour mode = current();
    if (sender.answer_alike(mode, Endpoint::look_up, req, res)) return;
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    send_json(req, res, mode, Endpoint::look_up,
              internal::look_up_answer(listing, req, mode, address_to_give_out(req)));
  }

  void client_search(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const Misbehaviour mode = current();
    if (sender.answer_alike(mode, Endpoint::search, req, res)) return;
    bool transient = false;
    {
      std::lock_guard lock(mutex);
      transient = mode == Misbehaviour::transient_empty_once && std::exchange(transient_page_due, false);
    }
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    send_json(req, res, mode, Endpoint::search,
              internal::client_search_answer(listing, req, mode, transient));
  }

  void address_server(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const Misbehaviour mode = current();
    if (sender.answer_alike(mode, Endpoint::look_up, req, res)) return;
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    std::string answer = internal::address_server_answer(listing, req, mode, address_to_give_out(req));
    const char* type = answer.starts_with('{') ? internal::kJson : internal::kText;
    internal::Body body = internal::whole_body(std::make_shared<const std::string>(std::move(answer)), type);
    internal::spoil(body, mode, Endpoint::look_up);
    sender.send(req, res, std::move(body));
  }

  // Waits as the lyrics interfaces are told to; whether they answer empty.
  bool pause_for_lyrics(const httplib::Request& req) {
    std::chrono::milliseconds delay{0};
    {
      std::lock_guard lock(mutex);
      if (!lyrics_delayed_for || *lyrics_delayed_for == req.get_param_value("musicId")) delay = lyrics_delay;
    }
    sender.pause(delay);
    std::lock_guard lock(mutex);
    return lyrics_empty;
  }

  void lyrics(const httplib::Request& req, httplib::Response& res) {
    const bool empty = pause_for_lyrics(req);
    bool down = false;
    std::optional<std::string> body;
    {
      std::lock_guard lock(mutex);
      down = lyrics_down;
      body = lyrics_body;
    }
    if (body) {
      res.set_content(*body, internal::kJson);
      return;
    }
    if (down) {
      res.set_content(internal::site_page(), internal::kHtml);
      return;
    }
    res.set_content(internal::lyrics_answer(listing, req, empty), internal::kJson);
  }

  void song_info(const httplib::Request& req, httplib::Response& res) {
    const bool empty = pause_for_lyrics(req);
    bool fails = false;
    {
      std::lock_guard lock(mutex);
      fails = song_info_failures > 0;
      if (fails) --song_info_failures;
    }
    res.set_content(internal::song_info_answer(listing, req, fails, empty), internal::kJson);
  }

  void mp3(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const std::string rid_text = req.matches[1];
    const std::int64_t rid = internal::all_digits(rid_text) ? std::stoll(rid_text) : -1;
    std::chrono::milliseconds own_delay{0};
    {
      std::lock_guard lock(mutex);
      auto it = mp3_delays.find(rid);
      if (it != mp3_delays.end()) own_delay = it->second;
    }
    sender.pause(own_delay);

    if (address_expired(req)) {
      // Not cut to the range asked for, which httplib would answer 416.
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 403;
      res.set_content("<html><body>403 Forbidden: the address has expired</body></html>", internal::kHtml);
      return;
    }
    const Misbehaviour mode = current();
    if (sender.answer_alike(mode, Endpoint::mp3, req, res)) return;
    auto bytes = mp3s.find(rid);
    if (bytes == mp3s.end() || mode == Misbehaviour::mp3_not_found) {
      res.status = 404;
      res.set_content("not found", internal::kText);
      return;
    }
    if (mode == Misbehaviour::mp3_not_mp3) {
      res.set_content("This is not the audio you are looking for.\n", internal::kText);
      return;
    }
    if (std::optional<internal::Body> fault = internal::field_fault_mp3(mode, *bytes->second)) {
      sender.send(req, res, std::move(*fault));
      return;
    }
    if (internal::answer_range_fault(mode, req, res, *bytes->second)) return;
    res.set_header("ETag", etags.at(rid));
    internal::Body body = internal::whole_body(bytes->second, internal::kMp3);
    {
      std::lock_guard lock(mutex);
      auto pace = mp3_paces.find(rid);
      body.bytes_per_second = pace == mp3_paces.end() ? default_mp3_pace : pace->second;
      auto cut = mp3_cuts.find(rid);
      if (cut != mp3_cuts.end()) body.cut_after = cut->second;
    }
    internal::spoil(body, mode, Endpoint::mp3);
    // Only an answer with the whole file completes a download.
    if (req.ranges.empty()) {
      body.finished = [this, rid] {
        std::lock_guard lock(mutex);
        completed.push_back(rid);
      };
    }
    sender.send(req, res, std::move(body));
  }
};

StandIn::StandIn(std::vector<CatalogueTrack> catalogue) : StandIn(0, std::move(catalogue)) {}

StandIn::StandIn(int port, std::vector<CatalogueTrack> catalogue, std::chrono::seconds keep_alive)
    : impl_(std::make_unique<Impl>(std::move(catalogue))) {
  Impl& impl = *impl_;
  auto& server = impl.server;
  // Enough workers for a dozen slow downloads at once plus the odd search.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // An idle client connection holds a worker until it times out; stopping
  // shuts such connections down rather than waiting for them.
  server.set_keep_alive_timeout(static_cast<time_t>(keep_alive.count()));
  // As web servers do: on a kept-alive connection, Nagle's algorithm would
  // hold an answer's body until the client's delayed ACK of its head, some
  // 40 ms later.
  server.set_tcp_nodelay(true);
  // Plain SO_REUSEADDR: an explicitly requested port that is taken must
  // fail rather than be shared.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response&) {
    impl.record(req);
    if (req.method == "OPTIONS") impl.pause_before_options();
    if (req.path.rfind("/mp3/", 0) == 0 && impl.ranges_ignored()) {
      // httplib answers 206 for the ranges it parsed into the request it
      // hands us; without them it sends the whole body with 200.
      const_cast<httplib::Request&>(req).ranges.clear();
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/api/www/search/searchMusicBykeyWord",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.search(req, res); });
  server.Get("/url",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.look_up(req, res); });
  server.Get("/r.s",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.client_search(req, res); });
  server.Get("/anti.s",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.address_server(req, res); });
  server.Get("/openapi/v1/www/lyric/getlyric",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.lyrics(req, res); });
  server.Get("/newh5/singles/songinfoandlrc",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.song_info(req, res); });
  server.Get(R"(/mp3/(\d+)\.mp3)",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.mp3(req, res); });

  if (port == 0) {
    impl.port = server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) throw std::runtime_error("127.0.0.1: cannot bind");
  } else {
    if (!server.bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("127.0.0.1:" + std::to_string(port) + ": cannot bind");
    }
    impl.port = port;
  }
  impl.listing.base_url = "http://127.0.0.1:" + std::to_string(impl.port);

  impl.thread = std::thread([&impl] {
    impl.server.listen_after_bind();
    impl.listen_returned = true;
  });
  // stop() is a no-op until the server runs, so do not hand out a stand-in
  // that could not be stopped.
  while (!server.is_running() && !impl.listen_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (impl.listen_returned) {
    impl.thread.join();
    throw std::runtime_error("127.0.0.1:" + std::to_string(impl.port) + ": cannot listen");
  }
}

StandIn::~StandIn() {
  stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int StandIn::port() const { return impl_->port; }

std::string StandIn::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void StandIn::set_misbehaviour(Misbehaviour misbehaviour) {
  std::lock_guard lock(impl_->mutex);
  impl_->misbehaviour = misbehaviour;
  impl_->transient_page_due = misbehaviour == Misbehaviour::transient_empty_once;
}

void StandIn::set_lyrics_failures(bool lyrics_down, int song_info_failures) {
  std::lock_guard lock(impl_->mutex);
  impl_->lyrics_down = lyrics_down;
  impl_->song_info_failures = song_info_failures;
}

void StandIn::set_lyrics_empty(bool empty) {
  std::lock_guard lock(impl_->mutex);
  impl_->lyrics_empty = empty;
}

void StandIn::set_lyrics_delay(std::chrono::milliseconds delay, std::optional<std::int64_t> only_for) {
  std::lock_guard lock(impl_->mutex);
  impl_->lyrics_delay = delay;
  impl_->lyrics_delayed_for = only_for ? std::optional(std::to_string(*only_for)) : std::nullopt;
}

void StandIn::set_options_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->options_delay = delay;
}

void StandIn::set_lyrics_answer(std::optional<std::string> body) {
  std::lock_guard lock(impl_->mutex);
  impl_->lyrics_body = std::move(body);
}

void StandIn::set_web_refusal(WebRefusal refusal) {
  std::lock_guard lock(impl_->mutex);
  impl_->web_refusal = refusal;
}

std::string web_refusal_body(WebRefusal refusal) {
  switch (refusal) {
    case WebRefusal::csrf_token_not_found:
      return R"({"success":false,"message":"CSRF Token Not Found!","now":"2023-07-04T15:05:20.168Z"})";
    case WebRefusal::csrf_token_invalid:
      return R"({"success":false,"message":"CSRF token Invalid!","now":"2023-07-14T03:40:21.550Z"})";
    case WebRefusal::request_illegal:
      return R"({"success":false,"message":"The request is illegal!","now":"2026-11-05T08:12:40.512Z"})";
    case WebRefusal::none:
      break;
  }
  return {};
}

void StandIn::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->delay = delay;
}

void StandIn::set_mp3_delay(std::int64_t rid, std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  if (delay.count() <= 0) {
    impl_->mp3_delays.erase(rid);
  } else {
    impl_->mp3_delays[rid] = delay;
  }
}

void StandIn::set_mp3_pace(std::int64_t rid, std::size_t bytes_per_second) {
  std::lock_guard lock(impl_->mutex);
  impl_->mp3_paces[rid] = bytes_per_second;
}

void StandIn::set_mp3_ranges_ignored(bool ignored) {
  std::lock_guard lock(impl_->mutex);
  impl_->mp3_ranges_ignored = ignored;
}

void StandIn::set_default_mp3_pace(std::size_t bytes_per_second) {
  std::lock_guard lock(impl_->mutex);
  impl_->default_mp3_pace = bytes_per_second;
}

void StandIn::set_mp3_cut_after(std::int64_t rid, std::size_t bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->mp3_cuts[rid] = bytes;
}

void StandIn::clear_mp3_cut(std::int64_t rid) {
  std::lock_guard lock(impl_->mutex);
  impl_->mp3_cuts.erase(rid);
}

void StandIn::set_url_override(std::string url) {
  std::lock_guard lock(impl_->mutex);
  impl_->url_override = std::move(url);
}

void StandIn::set_address_lifetime(std::optional<std::chrono::milliseconds> lifetime) {
  std::lock_guard lock(impl_->mutex);
  impl_->address_lifetime = lifetime;
}

std::vector<RecordedRequest> StandIn::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

void StandIn::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

std::vector<std::int64_t> StandIn::completed_mp3s() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->completed;
}

std::string StandIn::mp3_url(std::int64_t rid) const {
  return "http://" + host() + "/mp3/" + std::to_string(rid) + ".mp3";
}

std::string StandIn::mp3_bytes(std::int64_t rid) const {
  auto it = impl_->mp3s.find(rid);
  return it == impl_->mp3s.end() ? std::string() : *it->second;
}

std::string StandIn::mp3_etag(std::int64_t rid) const {
  auto it = impl_->etags.find(rid);
  return it == impl_->etags.end() ? std::string() : it->second;
}

void StandIn::wait() { impl_->sender.wait_until_stopped(); }

void StandIn::stop() {
  impl_->sender.stop();
  // httplib asserts on a second stop of the same server.
  if (!impl_->server_stopped.exchange(true)) impl_->server.stop();
  internal::shut_down_connections(impl_->port);
}

}  // namespace standin
