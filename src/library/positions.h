// Where entries stand in a list. Positions are integers in the list's order,
// with gaps; an index (the row the window shows) is turned into a position
// inside the change's own transaction, so that a change made against a list
// another player has changed meanwhile still lands where it was meant to.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "library/library.h"

namespace velmo::library {

// The first of `count` free positions before index `at` (at the end when
// `at` is past it or empty). Entries from there on move down to make room;
// before the first entry no entry moves. `leaving_out` is not counted (an
// entry being moved).
std::int64_t make_room(SQLite::Database& db, ListId list, std::optional<std::size_t> at, std::size_t count,
                       std::optional<EntryId> leaving_out = std::nullopt);

}  // namespace velmo::library
