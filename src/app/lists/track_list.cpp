/*
 * Keeps the tracks and their library entries in two parallel vectors, so one row number reads
 * both; whatever adds or removes a row changes the two together. Row lookups pass through the
 * bounds check in row(), which throws before anything is touched. Replacing, inserting and erasing
 * step the contents number, while appending and marking leave it, since no existing row shifts.
 */
#include "app/lists/track_list.h"

#include <algorithm>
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
  return {row,         track.rid,         track.name, track.artist, track.pic120, track.duration_seconds,
          track.album, track.mp3_bitrates};
}

std::optional<library::ListId> TrackList::library_list() const {
  const LibrarySource* from_library = std::get_if<LibrarySource>(&source_);
  if (from_library == nullptr) return std::nullopt;
  return from_library->list;
}

void TrackList::replace(ListSource source) {
  source_ = std::move(source);
  rows_.clear();
  entries_.clear();
  ++contents_;
}

void TrackList::append(const Track& track, RowEntry entry) {
  rows_.push_back(track);
  entries_.push_back(entry);
}

void TrackList::reserve(std::size_t rows) {
  rows_.reserve(rows);
  entries_.reserve(rows);
}

void TrackList::insert(std::size_t at, const Track& track, RowEntry entry) {
  // A place past the end becomes the end: 9 in a list of three rows inserts at 3.
  at = std::min(at, rows_.size());
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), track);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), entry);
  ++contents_;
}

void TrackList::erase(int row) {
  this->row(row);  // throws outside the list
  rows_.erase(rows_.begin() + row);
  entries_.erase(entries_.begin() + row);
  ++contents_;
}

void TrackList::move(int from, int to) {
  // Copied, not referenced: erase destroys the original before insert needs it. With rows A B C,
  // move(0, 2) leaves B C, then inserts at 2 for B C A; contents steps twice.
  Track track = this->row(from);
  const RowEntry entry = entries_[static_cast<std::size_t>(from)];
  erase(from);
  insert(static_cast<std::size_t>(std::max(to, 0)), track, entry);
}

const RowEntry& TrackList::entry(int row) const {
  this->row(row);
  return entries_[static_cast<std::size_t>(row)];
}

// The first match wins; rows appended without an entry share id 0.
std::optional<int> TrackList::row_of_entry(library::EntryId id) const {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [id](const RowEntry& e) { return e.id == id; });
  if (found == entries_.end()) return std::nullopt;
  return static_cast<int>(found - entries_.begin());
}

void TrackList::mark_unavailable(int row, bool unavailable) {
  this->row(row);
  entries_[static_cast<std::size_t>(row)].unavailable = unavailable;
}

}  // namespace velmo
