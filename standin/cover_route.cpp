// The stand-in's cover pictures: a small JPEG for each track, or what the
// field has answered in its place.
#include "server_state.h"

namespace standin {

std::string cover_bytes(std::int64_t rid) {
  // A JPEG's start of image and JFIF header, a body of its own, its end.
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  jpeg += "stand-in cover of " + std::to_string(rid);
  jpeg.append(2048, static_cast<char>(rid % 251));
  jpeg += "\xFF\xD9";
  return jpeg;
}

void StandIn::Impl::cover(const httplib::Request& req, httplib::Response& res) {
  const std::string rid = req.matches[1];
  if (!internal::all_digits(rid)) {
    res.status = 404;
    return;
  }
  switch (current()) {
    case Misbehaviour::cover_html_page:
      res.set_content(internal::site_page(), internal::kHtml);
      return;
    case Misbehaviour::cover_huge: {
      std::string huge = cover_bytes(std::stoll(rid));
      huge.resize(kHugeCoverBytes, 'x');
      res.set_content(huge, "image/jpeg");
      return;
    }
    case Misbehaviour::cover_not_picture:
      res.set_content(std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), "image/gif");
      return;
    default:
      res.set_content(cover_bytes(std::stoll(rid)), "image/jpeg");
  }
}

}  // namespace standin
