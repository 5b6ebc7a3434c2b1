// The stand-in's lyrics routes: the lyrics interface and the mobile song
// information, delayed, empty, down or failing as told.
#include "server_state.h"

namespace standin {

bool StandIn::Impl::pause_for_lyrics(const httplib::Request& req) {
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard lock(mutex);
    if (!lyrics_delayed_for || *lyrics_delayed_for == req.get_param_value("musicId")) delay = lyrics_delay;
  }
  sender.pause(delay);
  std::lock_guard lock(mutex);
  return lyrics_empty;
}

void StandIn::Impl::lyrics(const httplib::Request& req, httplib::Response& res) {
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

void StandIn::Impl::song_info(const httplib::Request& req, httplib::Response& res) {
  const bool empty = pause_for_lyrics(req);
  bool fails = false;
  {
    std::lock_guard lock(mutex);
    fails = song_info_failures > 0;
    if (fails) --song_info_failures;
  }
  res.set_content(internal::song_info_answer(listing, req, fails, empty), internal::kJson);
}

}  // namespace standin
