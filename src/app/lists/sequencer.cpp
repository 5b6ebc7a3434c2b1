#include "app/lists/sequencer.h"

namespace velmo {

namespace {

Step play(int row) { return {Step::Kind::row, row, false}; }
constexpr Step kStay{};
constexpr Step kLoadMore{Step::Kind::load_more, -1, false};

// Shuffled: a row not yet played in this round; once every row has played,
// a new round without the current row; a list of one row plays it again.
Step shuffled(ListExtent list, ListPlace place, const ShuffleMemory& memory, const Pick& pick) {
  if (list.rows == 0) return kStay;
  const auto left_in = [&](const std::set<int>& round) {
    std::vector<int> rows;
    for (int row = 0; row < list.rows; ++row) {
      if (!round.contains(row)) rows.push_back(row);
    }
    return rows;
  };
  std::vector<int> candidates = left_in(memory.round);
  bool new_round = false;
  if (candidates.empty()) {
    new_round = true;
    std::set<int> round;
    if (place.row && *place.row < list.rows) round.insert(*place.row);
    candidates = left_in(round);
  }
  if (candidates.empty()) return {Step::Kind::row, 0, new_round};
  return {Step::Kind::row, candidates[pick(candidates.size())], new_round};
}

// In turn: the row after `row`; past the last loaded one, the rows behind
// it if there are any, else the first again when `wrap`.
Step in_turn(ListExtent list, int row, bool wrap) {
  if (row + 1 < list.rows) return play(row + 1);
  if (list.more_to_load) return kLoadMore;
  if (wrap && list.rows > 0) return play(0);
  return kStay;
}

}  // namespace

Step next_step(PlayOrder order, ListExtent list, ListPlace place, StepWhy why, const ShuffleMemory& memory,
               const Pick& pick) {
  if (order == PlayOrder::shuffle) return shuffled(list, place, memory, pick);
  if (why == StepWhy::button) {
    // ▶| steps to the next row whatever the order; none before a choice.
    if (!place.row) return kStay;
    return in_turn(list, *place.row, false);
  }
  // At an end, or after a failure, the order decides.
  // New rows since the current one was chosen start from their first.
  const int from = place.row && place.of_these_rows ? *place.row : -1;
  switch (order) {
    case PlayOrder::once:
      return kStay;
    case PlayOrder::repeat_track:
      return {Step::Kind::same_track, -1, false};
    case PlayOrder::in_turn:
      return in_turn(list, from, false);
    case PlayOrder::loop_list:
      return in_turn(list, from, true);
    case PlayOrder::shuffle:
      break;
  }
  return kStay;
}

std::optional<int> previous_row(PlayOrder order, ListExtent list, ListPlace place,
                                const ShuffleMemory& memory) {
  if (!place.row) return std::nullopt;
  if (order != PlayOrder::shuffle) {
    const int row = *place.row - 1;
    if (row < 0 || row >= list.rows) return std::nullopt;
    return row;
  }
  const std::vector<int>& history = memory.history;
  if (!place.of_these_rows || history.empty()) return std::nullopt;
  // After a failed choice the current row never played: the last that did
  // comes before it.
  if (history.back() != *place.row) return history.back();
  if (history.size() < 2) return std::nullopt;
  return history[history.size() - 2];
}

bool can_go_next(PlayOrder order, ListExtent list, ListPlace place, const ShuffleMemory& memory) {
  if (!place.row) return false;
  const Step step = next_step(order, list, place, StepWhy::button, memory, [](std::size_t) { return 0; });
  return step.kind != Step::Kind::stay;
}

bool can_go_previous(PlayOrder order, ListExtent list, ListPlace place, const ShuffleMemory& memory) {
  return previous_row(order, list, place, memory).has_value();
}

}  // namespace velmo
