// How long a track lasts, as far as its stream can tell.
#pragma once

#include <chrono>

namespace velmo::player {

struct StreamLength {
  std::chrono::microseconds length{0};
  // Known from the whole file (its size once it has all arrived, or the
  // decoder at its end), not reckoned from a part of it.
  bool whole = false;
};

}  // namespace velmo::player
