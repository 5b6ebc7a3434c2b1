#include "app/lists/track_list.h"

#include <stdexcept>

namespace velmo {

bool TrackList::more_to_load() const {
  const SearchSource* from_search = search();
  return from_search != nullptr && from_search->more;
}

const Track& TrackList::row(int row) const {
  if (!has_row(row)) throw std::runtime_error("row " + std::to_string(row) + " is not in the result list");
  return rows_[static_cast<std::size_t>(row)];
}

ChosenTrack TrackList::chosen(int row) const {
  const Track& track = this->row(row);
  return {row, track.rid, track.name, track.artist, track.pic120, track.duration_seconds};
}

void TrackList::replace(ListSource source) {
  source_ = std::move(source);
  rows_.clear();
  ++contents_;
}

void TrackList::append(const Track& track) { rows_.push_back(track); }

}  // namespace velmo
