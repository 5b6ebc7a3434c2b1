// Rows of a list moved as a block, a drag's or Ctrl+↑/↓'s, as the library's
// one-entry moves (library::MoveEntry) that arrange it so, in order. Qt-free.
#pragma once

#include <vector>

#include "library/library.h"

namespace velmo {

// The moves that put `moved` (entries of `order`, the list's entries in its
// order), in their order in the list, together before the entry now at
// `before` (order.size(): at the end), the others keeping their order.
std::vector<library::MoveEntry> moves_to(library::ListId list, const std::vector<library::EntryId>& order,
                                         const std::vector<library::EntryId>& moved, std::size_t before);

// The moves that take the rows `rows` (sorted) one place up (`by` -1) or
// down (+1); none when one of them is at that end already.
std::vector<library::MoveEntry> moves_by_one(library::ListId list, const std::vector<library::EntryId>& order,
                                             const std::vector<int>& rows, int by);

}  // namespace velmo
