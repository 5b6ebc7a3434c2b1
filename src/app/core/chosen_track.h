// A row of the result list, taken as one record when it is chosen: the
// look-up, the now-playing label, the lyrics and the desktop read it from
// here rather than from the result list, which a new search replaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/track_id.h"

namespace velmo {

struct ChosenTrack {
  int row = -1;
  TrackId rid;
  std::string name;
  std::string artist;
  std::string pic120;
  std::optional<int> duration_seconds;  // as the service gave it
  std::string album;
  std::vector<int> mp3_bitrates = {};  // on offer, best first (service/quality.h)
};

}  // namespace velmo
