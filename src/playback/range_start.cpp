#include "playback/range_start.h"

#include <exception>

namespace velmo::player {

namespace {

// How far into a range its frames must have shown: as far as the decoder
// looks past damage for the next frame, and the few frames a check needs.
constexpr std::size_t kFramesWithin = kResyncLimitBytes + 16 * 1024;

}  // namespace

bool RangeStart::take(const char* data, std::size_t size) {
  if (!why_.empty()) return false;
  held_.append(data, size);
  try {
    if (!check_.feed(reinterpret_cast<const std::uint8_t*>(data), size)) {
      if (held_.size() > kFramesWithin) why_ = kNoFramesWhereItStarts;
      return false;
    }
  } catch (const std::exception&) {
    why_ = kNoFramesWhereItStarts;
    return false;
  }
  if (!(check_.format() == format_)) {
    why_ = "its frames are not the track's";
    return false;
  }
  return true;
}

}  // namespace velmo::player
