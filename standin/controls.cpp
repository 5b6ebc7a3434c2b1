// What tests set on a stand-in (misbehaviours, delays, paces, cuts) and
// what they read back (the requests, the downloads completed, the MP3s).
#include "server_state.h"

namespace standin {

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

}  // namespace standin
