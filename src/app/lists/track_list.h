// A list of tracks the listener can play from, with where it came from. Each
// row is handed out as one chosen track; choice, save, the row menu and
// paging read the rows through here. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/core/chosen_track.h"
#include "service/answers.h"

namespace velmo {

// The rows of a search: its keyword and what the service has told of it.
struct SearchSource {
  std::string keyword;
  int pages_loaded = 0;              // appended so far, the first page included
  std::optional<std::size_t> total;  // what the whole search finds; none: the service did not say
  bool more = false;                 // another page may be asked for
};

// Where a list came from. The listener's own lists, the queue, the history
// and the saved files join the search here.
using ListSource = std::variant<SearchSource>;

class TrackList {
 public:
  explicit TrackList(ListSource source) : source_(std::move(source)) {}

  // The search this list shows, or none for a list of another source.
  const SearchSource* search() const { return std::get_if<SearchSource>(&source_); }
  SearchSource* search() { return std::get_if<SearchSource>(&source_); }

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  bool has_row(int row) const { return row >= 0 && static_cast<std::size_t>(row) < rows_.size(); }
  // Whether rows may still be loaded behind the last one.
  bool more_to_load() const;

  // Row `row` as one chosen track. Throws std::runtime_error for a row
  // outside the list.
  ChosenTrack chosen(int row) const;
  const Track& row(int row) const;

  // The rows of a new source: the list is the same object, its rows new.
  void replace(ListSource source);
  void append(const Track& track);

  // Changes whenever the rows are replaced, not when rows are appended: a
  // row number noted under one contents names another track under the next.
  std::uint64_t contents() const { return contents_; }

  // The names the design gives the result list's columns.
  const TrackId& kuwo_rid(int row) const { return this->row(row).rid; }
  const std::string& kuwo_name(int row) const { return this->row(row).name; }
  const std::string& kuwo_artist(int row) const { return this->row(row).artist; }

 private:
  ListSource source_;
  std::vector<Track> rows_;
  std::uint64_t contents_ = 0;
};

}  // namespace velmo
