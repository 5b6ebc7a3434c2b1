// The rule for what comes next, on bare lists: no window, no stand-in, no
// sound. ▶| (button), going on at an end, going on after a failure, |◀ and
// the desktop's CanGoNext / CanGoPrevious, for every order.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/lists/sequencer.h"

namespace velmo {
namespace {

using Kind = Step::Kind;

// Picks the first candidate: the shuffle's cases name which rows are left.
std::size_t first(std::size_t) { return 0; }
// Picks the last candidate.
std::size_t last(std::size_t count) { return count - 1; }

// new_round is true only where a shuffle has used up its rows and starts over.
Step row(int r, bool new_round = false) { return {Kind::row, r, new_round}; }
// A default Step means there is nowhere to go. The can_go_next check below depends on its kind
// being Kind::stay.
const Step stay{};
// The row is -1 in this step and the two below, because they name no row of the list.
const Step same{Kind::same_track, -1, false};
// Expected where the place is the last loaded row and the search has more, as with row 29 of 30.
const Step load_more{Kind::load_more, -1, false};
const Step queue_head{Kind::queue_head, -1, false};

// A list of `rows` with `queued` tracks waiting in the play queue.
ListExtent with_queue(int rows, int queued) { return {rows, false, queued, {}}; }
// A list of `rows` of which `unavailable` are no longer offered.
ListExtent without(int rows, std::vector<int> unavailable) { return {rows, false, 0, std::move(unavailable)}; }

// Each case gives next_step a complete situation and the step it must answer with. The cases rank
// the rules: a waiting queue beats the order, ▶| moves on even under once and repeat_track, and an
// end or a failure follows the order. From row 1 of 4 under repeat_track, the button gives row 2
// while an end gives the same track.
TEST(SequencerTest, WhatComesNextForEachOrderAndWhy) {
  const ShuffleMemory none;
  // The first list is the history in the order played, the second the rows used up in this round.
  // With four rows only row 3 is left, so first and last must both pick it.
  const ShuffleMemory played_0_1_2{{0, 1, 2}, {0, 1, 2}};
  // All four rows are used up, so a new round starts from the rows other than the current one. At
  // row 3 the candidates are 0, 1 and 2, and last picks 2; at row 0 they are 1, 2 and 3, and first
  // picks 1.
  const ShuffleMemory round_done{{0, 1, 2, 3}, {0, 1, 2, 3}};
  const struct {
    const char* what;
    PlayOrder order;
    // Holds the row count, whether the search has more to load, the queued tracks and the
    // unavailable rows. Unavailable rows keep their numbers: looping from row 3 of 4 with 0 and 1
    // unavailable wraps past both to row 2.
    ListExtent list;
    // The flag is false when the row number comes from a list since replaced by a new search. The
    // button still counts on from it, so old row 5 leads to row 6 of 30 new rows, but to nothing
    // in a list of 2. An end under in_turn starts the new list at row 0.
    ListPlace place;
    StepWhy why;
    // Matters to the shuffle cases. With rows 0, 1 and 2 played and row 3 unavailable, the round
    // has nothing left, so a new one starts without current row 2, and first picks row 0.
    ShuffleMemory memory;
    // Takes the number of candidates and returns an index below it, which makes the shuffle
    // predictable here. It needs at least one candidate, as last would wrap round on 0.
    Pick pick;
    Step expected;
  } cases[] = {
      // ▶| steps to the next row whatever the order, and nowhere before a choice.
      {"button, once, middle", PlayOrder::once, {4, false}, {1, true}, StepWhy::button, none, first, row(2)},
      {"button, repeat, middle",
       PlayOrder::repeat_track,
       {4, false},
       {1, true},
       StepWhy::button,
       none,
       first,
       row(2)},
      {"button, loop, last row: no wrap",
       PlayOrder::loop_list,
       {4, false},
       {3, true},
       StepWhy::button,
       none,
       first,
       stay},
      {"button, in turn, last row of a search with more",
       PlayOrder::in_turn,
       {30, true},
       {29, true},
       StepWhy::button,
       none,
       first,
       load_more},
      {"button, no choice yet",
       PlayOrder::in_turn,
       {4, false},
       {std::nullopt, true},
       StepWhy::button,
       none,
       first,
       stay},
      {"button, an old row past the new rows",
       PlayOrder::in_turn,
       {2, false},
       {5, false},
       StepWhy::button,
       none,
       first,
       stay},
      {"button, the old row's number into the new rows",
       PlayOrder::in_turn,
       {30, false},
       {5, false},
       StepWhy::button,
       none,
       first,
       row(6)},
      // At an end the order decides.
      {"end, once", PlayOrder::once, {4, false}, {1, true}, StepWhy::end, none, first, stay},
      {"end, repeat", PlayOrder::repeat_track, {4, false}, {1, true}, StepWhy::end, none, first, same},
      {"end, in turn", PlayOrder::in_turn, {4, false}, {1, true}, StepWhy::end, none, first, row(2)},
      {"end, in turn, last row", PlayOrder::in_turn, {4, false}, {3, true}, StepWhy::end, none, first, stay},
      {"end, in turn, last loaded row of more",
       PlayOrder::in_turn,
       {30, true},
       {29, true},
       StepWhy::end,
       none,
       first,
       load_more},
      {"end, loop, last row", PlayOrder::loop_list, {4, false}, {3, true}, StepWhy::end, none, first, row(0)},
      {"end, loop, last loaded row of more",
       PlayOrder::loop_list,
       {30, true},
       {29, true},
       StepWhy::end,
       none,
       first,
       load_more},
      {"end, in turn, after a new search: its first row",
       PlayOrder::in_turn,
       {30, false},
       {5, false},
       StepWhy::end,
       none,
       first,
       row(0)},
      {"end, loop, empty list",
       PlayOrder::loop_list,
       {0, false},
       {3, false},
       StepWhy::end,
       none,
       first,
       stay},
      // After a failure, as at an end, from the row that failed.
      {"failure, in turn", PlayOrder::in_turn, {4, false}, {2, true}, StepWhy::failure, none, first, row(3)},
      {"failure, loop, last row",
       PlayOrder::loop_list,
       {4, false},
       {3, true},
       StepWhy::failure,
       none,
       first,
       row(0)},
      {"failure, repeat: the track once more",
       PlayOrder::repeat_track,
       {4, false},
       {1, true},
       StepWhy::failure,
       none,
       first,
       same},
      // Shuffled: a row not yet played in the round, for every why.
      {"shuffle, button, the row left",
       PlayOrder::shuffle,
       {4, false},
       {2, true},
       StepWhy::button,
       played_0_1_2,
       first,
       row(3)},
      {"shuffle, end, the row left",
       PlayOrder::shuffle,
       {4, false},
       {2, true},
       StepWhy::end,
       played_0_1_2,
       last,
       row(3)},
      {"shuffle, round done: a new one without the current row",
       PlayOrder::shuffle,
       {4, false},
       {3, true},
       StepWhy::end,
       round_done,
       last,
       row(2, true)},
      {"shuffle, round done, first pick",
       PlayOrder::shuffle,
       {4, false},
       {0, true},
       StepWhy::button,
       round_done,
       first,
       row(1, true)},
      {"shuffle, one row plays again",
       PlayOrder::shuffle,
       {1, false},
       {0, true},
       StepWhy::end,
       {{0}, {0}},
       first,
       row(0, true)},
      {"shuffle, empty list", PlayOrder::shuffle, {0, false}, {0, true}, StepWhy::button, none, first, stay},
      // The play queue's head comes first, whatever the order and the why.
      {"queue, button, once",
       PlayOrder::once,
       with_queue(4, 1),
       {1, true},
       StepWhy::button,
       none,
       first,
       queue_head},
      {"queue, end, once",
       PlayOrder::once,
       with_queue(4, 2),
       {3, true},
       StepWhy::end,
       none,
       first,
       queue_head},
      {"queue, end, repeat",
       PlayOrder::repeat_track,
       with_queue(4, 1),
       {1, true},
       StepWhy::end,
       none,
       first,
       queue_head},
      {"queue, failure, loop",
       PlayOrder::loop_list,
       with_queue(4, 1),
       {3, true},
       StepWhy::failure,
       none,
       first,
       queue_head},
      {"queue, end, shuffle",
       PlayOrder::shuffle,
       with_queue(4, 1),
       {2, true},
       StepWhy::end,
       played_0_1_2,
       first,
       queue_head},
      {"queue, before any choice",
       PlayOrder::in_turn,
       with_queue(4, 1),
       {std::nullopt, true},
       StepWhy::button,
       none,
       first,
       queue_head},
      {"queue, an empty list",
       PlayOrder::in_turn,
       with_queue(0, 1),
       {std::nullopt, true},
       StepWhy::end,
       none,
       first,
       queue_head},
      // Rows no longer offered are stepped over, and stay in the list.
      {"unavailable, button",
       PlayOrder::once,
       without(5, {2, 3}),
       {1, true},
       StepWhy::button,
       none,
       first,
       row(4)},
      {"unavailable, in turn, the rest unavailable",
       PlayOrder::in_turn,
       without(4, {2, 3}),
       {1, true},
       StepWhy::end,
       none,
       first,
       stay},
      {"unavailable, loop, past the end",
       PlayOrder::loop_list,
       without(4, {0, 1}),
       {3, true},
       StepWhy::end,
       none,
       first,
       row(2)},
      {"unavailable, loop, only the current one left",
       PlayOrder::loop_list,
       without(3, {0, 2}),
       {1, true},
       StepWhy::end,
       none,
       first,
       row(1)},
      {"unavailable, shuffle, never picked",
       PlayOrder::shuffle,
       without(4, {3}),
       {2, true},
       StepWhy::end,
       played_0_1_2,
       first,
       row(0, true)},
      {"unavailable, shuffle, every row",
       PlayOrder::shuffle,
       without(2, {0, 1}),
       {0, true},
       StepWhy::end,
       none,
       first,
       stay},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_step(c.order, c.list, c.place, c.why, c.memory, c.pick), c.expected) << c.what;
    // can_go_next takes no why and answers for the button alone. At row 1 of 4 under once, an end
    // expects stay although the button can still move.
    if (c.why == StepWhy::button) {
      // Loading more and taking the queue's head count as going on, so the button is offered at
      // the last loaded row, and before any choice when a track is queued.
      EXPECT_EQ(can_go_next(c.order, c.list, c.place, c.memory), c.expected.kind != Kind::stay) << c.what;
    }
  }
}

// Outside the shuffle, going back counts down the list; in the shuffle it follows the history. No
// Pick is needed, since nothing is chosen at random.
TEST(SequencerTest, PreviousAndCanGoPrevious) {
  const struct {
    const char* what;
    PlayOrder order;
    // Unavailable rows are stepped over on the way back too: from row 4 with 2 and 3 unavailable
    // the answer is row 1. If only unavailable rows lie before the place, there is none.
    ListExtent list;
    // After a new search an old row 5 still leads back to row 4 if the new list reaches that far,
    // but a shuffle then has no previous row.
    ListPlace place;
    // With the history 3, 0, 1 and row 1 current, the one before is 0. If current row 2 failed and
    // never entered the history 3, 0, the answer is its last entry, 0, and not the one before
    // that.
    ShuffleMemory memory;
    // Empty when there is nothing to go back to.
    std::optional<int> expected;
  } cases[] = {
      {"first row", PlayOrder::in_turn, {4, false}, {0, true}, {}, std::nullopt},
      {"middle", PlayOrder::loop_list, {4, false}, {2, true}, {}, 1},
      {"no choice yet", PlayOrder::in_turn, {4, false}, {std::nullopt, true}, {}, std::nullopt},
      {"the old row's number into the new rows", PlayOrder::once, {30, false}, {5, false}, {}, 4},
      {"an old row past the new rows", PlayOrder::once, {2, false}, {5, false}, {}, std::nullopt},
      {"shuffle: the row played before",
       PlayOrder::shuffle,
       {4, false},
       {1, true},
       {{3, 0, 1}, {0, 1, 3}},
       0},
      {"shuffle: the start of the history",
       PlayOrder::shuffle,
       {4, false},
       {3, true},
       {{3}, {3}},
       std::nullopt},
      {"shuffle: after a failed choice, the last that played",
       PlayOrder::shuffle,
       {4, false},
       {2, true},
       {{3, 0}, {0, 3}},
       0},
      {"unavailable rows stepped over", PlayOrder::in_turn, without(5, {2, 3}), {4, true}, {}, 1},
      {"only unavailable rows before", PlayOrder::in_turn, without(3, {0, 1}), {2, true}, {}, std::nullopt},
      {"shuffle: after a new search, none",
       PlayOrder::shuffle,
       {4, false},
       {1, false},
       {{3, 0, 1}, {0, 1, 3}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(previous_row(c.order, c.list, c.place, c.memory), c.expected) << c.what;
    // The two functions must agree, or the desktop would be offered a step that leads nowhere, or
    // be refused one that exists.
    EXPECT_EQ(can_go_previous(c.order, c.list, c.place, c.memory), c.expected.has_value()) << c.what;
  }
}

}  // namespace
}  // namespace velmo
