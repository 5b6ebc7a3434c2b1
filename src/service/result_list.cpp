/*
 * Keeps the five parallel sequences equally long: clear and append must touch each of them, since
 * size() looks at kuwo_rid alone.
 */
#include "service/result_list.h"

namespace velmo {

void ResultList::clear() {
  kuwo_rid.clear();
  kuwo_name.clear();
  kuwo_artist.clear();
  kuwo_pic120.clear();
  kuwo_duration.clear();
}

void ResultList::append(const Track& track) {
  kuwo_rid.push_back(track.rid);
  kuwo_name.push_back(track.name);
  kuwo_artist.push_back(track.artist);
  kuwo_pic120.push_back(track.pic120);
  kuwo_duration.push_back(track.duration_seconds);
}

std::string row_text(const Track& track) { return "歌曲:" + track.name + "  歌手:" + track.artist; }

}  // namespace velmo
