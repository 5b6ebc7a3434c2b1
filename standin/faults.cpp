// How the answers are spoilt the way a misbehaviour says (cut short, reset,
// huge, without end), the answers every endpoint spoils alike, and the text
// of a refusal.
#include <algorithm>
#include <functional>

#include "internal.h"

namespace standin::internal {

namespace {

constexpr std::size_t kHugeSize = 50u * 1024 * 1024;

// Huge answers all stream from one shared run of filler bytes.
const std::string& filler(char byte) {
  static const std::string xs(64 * 1024, 'x');
  static const std::string zeros(64 * 1024, '\0');
  return byte == 'x' ? xs : zeros;
}

// `head`, then filler up to `total`, then `tail`.
Source padded(std::string head, char fill, std::string tail, std::size_t total) {
  return [head = std::move(head), fill, tail = std::move(tail), total](std::size_t offset) {
    const std::size_t tail_start = total - tail.size();
    if (offset < head.size()) return std::string_view(head).substr(offset);
    if (offset < tail_start) return std::string_view(filler(fill)).substr(0, tail_start - offset);
    return std::string_view(tail).substr(offset - tail_start);
  };
}

// Promises no length and repeats the body's bytes until the client goes
// away or the stand-in stops.
void without_end(Body& body) {
  body.length.reset();
  body.source = [bytes = body.bytes](std::size_t offset) {
    return bytes->empty() ? std::string_view() : std::string_view(*bytes).substr(offset % bytes->size());
  };
}

}  // namespace

void spoil(Body& body, Misbehaviour mode, Endpoint endpoint) {
  const std::size_t half = body.length.value_or(0) / 2;
  switch (mode) {
    case Misbehaviour::body_cut_short:
      body.cut_at = half;
      break;
    case Misbehaviour::connection_reset:
      body.cut_at = half;
      body.reset = true;
      break;
    case Misbehaviour::mp3_cut_short:
      if (endpoint == Endpoint::mp3) body.cut_at = half;
      break;
    case Misbehaviour::mp3_endless:
      if (endpoint == Endpoint::mp3) without_end(body);
      break;
    case Misbehaviour::mp3_drip:
      if (endpoint == Endpoint::mp3) {
        without_end(body);
        body.chunked = true;
        body.bytes_per_second = kDripBytesPerSecond;
      }
      break;
    // Faults met in the field.
    case Misbehaviour::overlong_body:
      body.excess = kOverlongExcess;
      break;
    default:
      break;
  }
}

bool Sender::answer_alike(Misbehaviour mode, Endpoint endpoint, const httplib::Request& req,
                          httplib::Response& res) {
  const bool mp3 = endpoint == Endpoint::mp3;
  switch (mode) {
    case Misbehaviour::http_404:
      res.status = 404;
      res.set_content("<html><body><h1>404 Not Found</h1></body></html>", kHtml);
      return true;
    case Misbehaviour::http_500:
      res.status = 500;
      res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", kHtml);
      return true;
    case Misbehaviour::redirect_to_file:
      res.set_redirect("file:///etc/passwd", 302);
      return true;
    case Misbehaviour::not_json:
      if (mp3) return false;
      res.set_content("<html><body>502 Bad Gateway</body></html>", kHtml);
      return true;
    case Misbehaviour::refused_json:
      if (mp3) return false;
      res.set_content(kRefusedJson, kJson);
      return true;
    case Misbehaviour::refused_text:
      if (mp3) return false;
      res.status = 403;
      res.set_content(refused_text(), kText);
      return true;
    case Misbehaviour::huge_answer: {
      // Well-formed JSON for search and look-up: one long string member.
      Body body;
      body.type = mp3 ? kMp3 : kJson;
      body.length = kHugeSize;
      body.source = mp3 ? padded("", '\0', "", kHugeSize)
                        : padded(R"({"code":200,"filler":")", 'x', R"("})", kHugeSize);
      send(req, res, std::move(body));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace standin::internal

namespace standin {

std::string refused_text() {
  // Longer than any line the player shows, so that tests see it cut.
  const std::string reason =
      " Requests from this address are refused: it is on the deny list of this service until an "
      "administrator takes it off.";
  std::string text = "IPDeny";
  while (text.size() < kRefusedTextLength) text += reason;
  text.resize(kRefusedTextLength);
  return text;
}

}  // namespace standin
