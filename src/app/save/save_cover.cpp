/*
 * A save turns a cover's address into picture bytes here: it takes the larger size's address, asks
 * may_ask, then fetches. fetch_cover does not ask may_ask itself, so the caller must do so first.
 * A failed fetch returns nothing instead of throwing, so the track can be saved without its
 * picture.
 */
#include "app/save/save_cover.h"

#include <chrono>
#include <stdexcept>

#include "playback/mp3_tags.h"

namespace velmo {

std::string large_cover_address(std::string address) {
  const std::size_t size = address.find("/120/");
  if (size != std::string::npos) address.replace(size, 5, "/500/");
  return address;
}

bool may_ask(const std::string& address, const ServiceSettings& settings) {
  if (settings.public_hosts) return address.starts_with("http://") || address.starts_with("https://");
  // The closing slash makes the host match whole: "a.example" does not admit "a.example.org".
  return address.starts_with("http://" + settings.host + "/");
}

std::optional<std::pair<std::string, std::string>> fetch_cover(const std::string& address,
                                                               net::TransferLimits limits,
                                                               const DiagnosticsSink& sink) {
  // limits is a copy, so the caller's own stay unchanged.
  limits.max_body_bytes = kCoverMaxBytes;
  // A picture arrives well within this, or the line is too slow for it.
  limits.total_timeout = std::chrono::seconds(30);
  try {
    const net::HttpAnswer answer = net::http_get_answer(address, {}, limits);
    if (answer.status != 200) throw std::runtime_error("status " + std::to_string(answer.status));
    const std::optional<std::string> type = player::picture_type(answer.body);
    if (!type) throw std::runtime_error("the answer is no JPEG or PNG picture");
    return std::pair{answer.body, *type};
  } catch (const std::exception& failure) {
    diagnostic_line(sink, {"no cover", address, failure.what()});
    return std::nullopt;
  }
}

}  // namespace velmo
