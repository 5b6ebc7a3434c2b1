// A server or a cache that ignores If-Range (HTTP allows it) while the file
// has changed: a Range request gets the range of the version it holds now,
// of the same length, under that version's ETag.
#include "internal.h"

namespace standin::internal {

bool answer_other_version_range(const httplib::Request& req, httplib::Response& res,
                                const std::string& bytes) {
  if (req.ranges.size() != 1 || req.ranges[0].first < 0) return false;
  const auto from = static_cast<std::size_t>(req.ranges[0].first);
  // The answer is made here, not by httplib from the ranges it parsed.
  const_cast<httplib::Request&>(req).ranges.clear();
  if (from >= bytes.size()) {
    res.status = 416;
    return true;
  }
  // Its second half first: frames of the same kind, other sound at each place.
  const std::string other = bytes.substr(bytes.size() / 2) + bytes.substr(0, bytes.size() / 2);
  res.status = 206;
  res.set_header("ETag", etag_of(other));
  res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(other.size() - 1) +
                                      "/" + std::to_string(other.size()));
  res.set_content(other.substr(from), kMp3);
  return true;
}

}  // namespace standin::internal
