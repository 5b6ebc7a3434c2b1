#include "app/lists/sequencer.h"

#include <algorithm>

namespace velmo {

bool ListExtent::skips(int row) const { return std::binary_search(unavailable.begin(), unavailable.end(), row); }

namespace {

Step play(int row) { return {Step::Kind::row, row, false}; }
constexpr Step kStay{};
constexpr Step kLoadMore{Step::Kind::load_more, -1, false};
constexpr Step kQueueHead{Step::Kind::queue_head, -1, false};

// Shuffled: a row not yet played in this round; once every row has played,
// a new round without the current row; a list of one row plays it again.
Step shuffled(const ListExtent& list, ListPlace place, const ShuffleMemory& memory, const Pick& pick) {
  if (list.rows == 0) return kStay;
  const auto left_in = [&](const std::set<int>& round) {
    std::vector<int> rows;
    for (int row = 0; row < list.rows; ++row) {
      if (!round.contains(row) && !list.skips(row)) rows.push_back(row);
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
  if (candidates.empty()) {
    if (list.unavailable.size() >= static_cast<std::size_t>(list.rows)) return kStay;
    const int only = place.row && !list.skips(*place.row) ? *place.row : 0;
    return {Step::Kind::row, only, new_round};
  }
  return {Step::Kind::row, candidates[pick(candidates.size())], new_round};
}

// In turn: the row after `row`; past the last loaded one, the rows behind
// it if there are any, else the first again when `wrap`.
Step in_turn(const ListExtent& list, int row, bool wrap) {
  for (int next = row + 1; next < list.rows; ++next) {
    if (!list.skips(next)) return play(next);
  }
  if (list.more_to_load) return kLoadMore;
  if (!wrap) return kStay;
  for (int next = 0; next <= std::min(row, list.rows - 1); ++next) {
    if (!list.skips(next)) return play(next);
  }
  return kStay;
}

}  // namespace

Step next_step(PlayOrder order, const ListExtent& list, ListPlace place, StepWhy why, const ShuffleMemory& memory,
               const Pick& pick) {
  if (list.queued > 0) return kQueueHead;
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

std::optional<int> previous_row(PlayOrder order, const ListExtent& list, ListPlace place,
                                const ShuffleMemory& memory) {
  if (!place.row) return std::nullopt;
  if (order != PlayOrder::shuffle) {
    if (*place.row > list.rows) return std::nullopt;
    for (int row = *place.row - 1; row >= 0; --row) {
      if (!list.skips(row)) return row;
    }
    return std::nullopt;
  }
  const std::vector<int>& history = memory.history;
  if (!place.of_these_rows || history.empty()) return std::nullopt;
  // After a failed choice the current row never played: the last that did
  // comes before it.
  if (history.back() != *place.row) return history.back();
  if (history.size() < 2) return std::nullopt;
  return history[history.size() - 2];
}

bool can_go_next(PlayOrder order, const ListExtent& list, ListPlace place, const ShuffleMemory& memory) {
  if (list.queued > 0) return true;
  if (!place.row) return false;
  const Step step = next_step(order, list, place, StepWhy::button, memory, [](std::size_t) { return 0; });
  return step.kind != Step::Kind::stay;
}

bool can_go_previous(PlayOrder order, const ListExtent& list, ListPlace place, const ShuffleMemory& memory) {
  return previous_row(order, list, place, memory).has_value();
}

}  // namespace velmo
