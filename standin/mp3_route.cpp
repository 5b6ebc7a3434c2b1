// The stand-in's MP3 route: the track's bytes, delayed, paced, cut or
// spoilt as told, refused once its address has expired.
#include "server_state.h"

namespace standin {

void StandIn::Impl::mp3(const httplib::Request& req, httplib::Response& res) {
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
  if (req.get_param_value("br") == "320" && mp3s_320.count(rid) != 0) bytes = mp3s_320.find(rid);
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
  res.set_header("ETag", bytes->second == mp3s.at(rid) ? etags.at(rid) : internal::etag_of(*bytes->second));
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

}  // namespace standin
