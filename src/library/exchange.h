// The listener's lists as a document of their own (docs/library-format.md):
// a JSON export that reads back, bounded on reading, and a plain .m3u8.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"

namespace velmo::library {

inline constexpr int kExchangeFormat = 1;
// What an import reads at most. Past the size, the depth or the rows the
// whole document is refused; a wrong item alone is.
inline constexpr std::size_t kImportMostBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kImportMostDepth = 8;
inline constexpr std::size_t kImportMostEntries = 100'000;
inline constexpr std::size_t kImportMostLists = 1'000;
inline constexpr std::size_t kImportLongestText = 4096;  // bytes, of a title, a name, an address

struct ListContents {
  ListInfo info;
  std::vector<Entry> entries;
};

std::string write_exchange_json(const std::vector<ListContents>& lists);
std::string write_m3u8(const std::vector<Entry>& entries);

// A document read: what it holds that can be imported, and a line for each
// item refused. `info.id` is unused; an own list is known by its name.
struct ImportDocument {
  std::vector<ListContents> lists;
  std::vector<std::size_t> numbers;  // each list's place in the document, from 1
  std::vector<std::string> refused;
  bool readable = false;  // false: refused whole (refused says why)
};
ImportDocument read_exchange_json(std::string_view json, Clock::time_point now = Clock::now());

// Writes what was read in one transaction: own lists joined by name (made
// when missing), entries at their list's end, a track already in its list
// skipped. Never throws.
Library::ImportReport write_import(SQLite::Database& db, const ImportDocument& document);

}  // namespace velmo::library
