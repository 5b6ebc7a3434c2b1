#include "app/library/row_moves.h"

#include <algorithm>
#include <optional>
#include <set>

namespace velmo {

using library::EntryId;
using library::MoveEntry;

std::vector<MoveEntry> moves_to(library::ListId list, const std::vector<EntryId>& order,
                                const std::vector<EntryId>& moved, std::size_t before) {
  const std::set<EntryId> moving(moved.begin(), moved.end());
  // The first entry not moved at or after `before` stays where the block goes.
  std::optional<EntryId> anchor;
  for (std::size_t i = before; i < order.size(); ++i) {
    if (!moving.contains(order[i])) {
      anchor = order[i];
      break;
    }
  }
  std::vector<EntryId> block;  // in the list's order
  for (const EntryId id : order) {
    if (moving.contains(id)) block.push_back(id);
  }
  // From the block's last: each goes before the one that follows it (the
  // last before the anchor), so that one already in its place moves not.
  std::vector<EntryId> now = order;
  std::vector<MoveEntry> moves;
  const auto at = [&now](EntryId id) {
    return static_cast<std::size_t>(std::find(now.begin(), now.end(), id) - now.begin());
  };
  for (std::size_t i = block.size(); i-- > 0;) {
    const std::size_t from = at(block[i]);
    now.erase(now.begin() + static_cast<std::ptrdiff_t>(from));
    const std::optional<EntryId> next = i + 1 < block.size() ? std::optional(block[i + 1]) : anchor;
    const std::size_t to = next ? at(*next) : now.size();
    now.insert(now.begin() + static_cast<std::ptrdiff_t>(to), block[i]);
    if (to != from) moves.push_back({list, block[i], to});
  }
  return moves;
}

std::vector<MoveEntry> moves_by_one(library::ListId list, const std::vector<EntryId>& order,
                                    const std::vector<int>& rows, int by) {
  if (rows.empty() || (by < 0 && rows.front() <= 0) ||
      (by > 0 && rows.back() >= static_cast<int>(order.size()) - 1))
    return {};
  std::vector<MoveEntry> moves;
  // Down from the last, up from the first: each goes where its neighbour was.
  const auto take = [&](int row) {
    moves.push_back({list, order[static_cast<std::size_t>(row)], static_cast<std::size_t>(row + by)});
  };
  if (by < 0) {
    for (const int row : rows) take(row);
  } else {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) take(*it);
  }
  return moves;
}

}  // namespace velmo
