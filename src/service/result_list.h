// The tracks of the last search, kept in step with the rows of the list box:
// entry i of each sequence belongs to row i.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/answers.h"

namespace velmo {

// The rows of one result page: a search asks for this many at a time.
inline constexpr int kRowsPerPage = 30;

struct ResultList {
  std::vector<TrackId> kuwo_rid;
  std::vector<std::string> kuwo_name;
  std::vector<std::string> kuwo_artist;
  std::vector<std::string> kuwo_pic120;           // the track's picture, 120 px; "" when the answer has none
  std::vector<std::optional<int>> kuwo_duration;  // seconds, when the answer gives them

  void clear();
  void append(const Track& track);
  std::size_t size() const { return kuwo_rid.size(); }
};

// The text of a row: "歌曲:{name}  歌手:{artist}".
std::string row_text(const Track& track);

}  // namespace velmo
