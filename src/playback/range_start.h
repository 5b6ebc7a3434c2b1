// A range's first bytes, held back until they are found to be MP3 frames
// of the track: only then do they reach the file and the stream.
#pragma once

#include <cstddef>
#include <string>

#include "playback/frame_check.h"

namespace velmo::player {

// What a range's first bytes are when the address served something else
// than the track: a page, say, once it has expired.
inline constexpr const char* kNoFramesWhereItStarts = "no MP3 frame where it starts";

class RangeStart {
 public:
  explicit RangeStart(const FrameFormat& format) : format_(format) {}

  // Takes the next bytes. True once they have been found to be frames of
  // the track: held() then holds every byte so far. False while more are
  // needed. Sets why() and returns false for good when they are not.
  bool take(const char* data, std::size_t size);

  const std::string& held() const { return held_; }
  const std::string& why() const { return why_; }

 private:
  const FrameFormat format_;
  FrameCheck check_;
  std::string held_;
  std::string why_;
};

}  // namespace velmo::player
