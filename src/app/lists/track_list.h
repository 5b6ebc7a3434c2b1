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
#include "library/library.h"
#include "service/answers.h"

namespace velmo {

// The rows of a search: its keyword and what the service has told of it.
struct SearchSource {
  std::string keyword;
  int pages_loaded = 0;              // appended so far, the first page included
  std::optional<std::size_t> total;  // what the whole search finds; none: the service did not say
  bool more = false;                 // another page may be asked for
};

// The rows of a list the listener's library keeps: the favourites, the
// queue, the recently played or an own list.
struct LibrarySource {
  library::ListId list = 0;
};

// Where a list came from. The saved files join here.
using ListSource = std::variant<SearchSource, LibrarySource>;

// What the library knows of a row beside its track. A search's rows have none.
struct RowEntry {
  library::EntryId id = 0;
  library::Clock::time_point added;
  // Its look-up found the track no longer offered: it is marked, skipped by
  // the steps, and stays in the list.
  bool unavailable = false;
};

class TrackList {
 public:
  explicit TrackList(ListSource source) : source_(std::move(source)) {}

  // The search this list shows, or none for a list of another source.
  const SearchSource* search() const { return std::get_if<SearchSource>(&source_); }
  SearchSource* search() { return std::get_if<SearchSource>(&source_); }
  // The library's list this list shows, or none.
  std::optional<library::ListId> library_list() const;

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
  void append(const Track& track, RowEntry entry = {});
  // Room for `rows` rows, so that a list read whole holds no slack.
  void reserve(std::size_t rows);

  // The library's lists change in place; each change is a new contents.
  void insert(std::size_t at, const Track& track, RowEntry entry);
  void erase(int row);
  void move(int from, int to);  // `to` counts the rows after `from` is taken out
  const RowEntry& entry(int row) const;
  std::optional<int> row_of_entry(library::EntryId id) const;
  void mark_unavailable(int row, bool unavailable);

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
  std::vector<RowEntry> entries_;  // beside rows_, one each
  std::uint64_t contents_ = 0;
};

}  // namespace velmo
