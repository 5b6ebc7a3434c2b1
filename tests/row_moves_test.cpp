// A block of rows moved as one-entry moves: applied one after another as
// the library applies them (each taken out, then put at its place in the
// list without it), they give the order asked for.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/library/row_moves.h"

namespace velmo {
namespace {

using library::EntryId;

std::vector<EntryId> applied(std::vector<EntryId> order, const std::vector<library::MoveEntry>& moves) {
  for (const library::MoveEntry& move : moves) {
    order.erase(std::find(order.begin(), order.end(), move.entry));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(move.to), move.entry);
  }
  return order;
}

const std::vector<EntryId> kOrder{1, 2, 3, 4, 5};

TEST(RowMovesTest, ABlockGoesTogetherBeforeTheRowItWasDroppedOn) {
  struct Case {
    std::vector<EntryId> moved;
    std::size_t before;
    std::vector<EntryId> expected;
  };
  for (const Case& c : std::vector<Case>{
           {{1}, 3, {2, 3, 1, 4, 5}},
           {{5}, 0, {5, 1, 2, 3, 4}},
           {{1, 3}, 5, {2, 4, 5, 1, 3}},  // below the last row
           {{4, 2}, 0, {2, 4, 1, 3, 5}},  // in the list's order, whatever the drag's
           {{2, 4}, 3, {1, 3, 2, 4, 5}},  // dropped on a row of the block itself
           {{2, 3}, 2, {1, 2, 3, 4, 5}},  // where it stands: no move
           {{1, 2, 3, 4, 5}, 2, {1, 2, 3, 4, 5}},
       }) {
    const std::vector<library::MoveEntry> moves = moves_to(7, kOrder, c.moved, c.before);
    EXPECT_EQ(applied(kOrder, moves), c.expected) << "before " << c.before;
    EXPECT_TRUE(
        std::all_of(moves.begin(), moves.end(), [](const library::MoveEntry& m) { return m.list == 7; }));
    if (c.expected == kOrder) {
      EXPECT_TRUE(moves.empty()) << "before " << c.before << ": nothing to write";
    }
  }
}

TEST(RowMovesTest, RowsGoOnePlaceUpOrDownUnlessOneIsAtThatEnd) {
  struct Case {
    std::vector<int> rows;
    int by;
    std::vector<EntryId> expected;
  };
  for (const Case& c : std::vector<Case>{{{0}, +1, {2, 1, 3, 4, 5}},
                                         {{1, 2}, -1, {2, 3, 1, 4, 5}},
                                         {{1, 3}, +1, {1, 3, 2, 5, 4}},
                                         {{0, 2}, -1, {1, 2, 3, 4, 5}},
                                         {{2, 4}, +1, {1, 2, 3, 4, 5}}}) {
    EXPECT_EQ(applied(kOrder, moves_by_one(7, kOrder, c.rows, c.by)), c.expected) << c.by;
  }
}

}  // namespace
}  // namespace velmo
