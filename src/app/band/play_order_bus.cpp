/*
 * Translates between the play order and the bus's two properties: pure functions work out which
 * order a write leads to, and the setters hand it to set_play_order.
 */
#include "app/band/play_order_bus.h"

#include "app/band/play_order.h"

namespace velmo {

QString loop_status(PlayOrder order) {
  switch (order) {
    case PlayOrder::once:
    case PlayOrder::in_turn:
      break;
    case PlayOrder::loop_list:
    case PlayOrder::shuffle:
      return "Playlist";
    case PlayOrder::repeat_track:
      return "Track";
  }
  return "None";
}

bool shuffles(PlayOrder order) { return order == PlayOrder::shuffle; }

std::optional<PlayOrder> order_for_loop_status(PlayOrder order, const QString& status) {
  // Unknown text must go first, since the last return takes whatever is left for "None".
  if (status != "None" && status != "Playlist" && status != "Track") return std::nullopt;
  // Comes before the fixed mapping: "Playlist" during shuffle would otherwise become loop_list and
  // end the shuffle.
  if (status == loop_status(order)) return order;
  if (status == "Playlist") return PlayOrder::loop_list;
  if (status == "Track") return PlayOrder::repeat_track;
  return PlayOrder::in_turn;
}

PlayOrder order_for_shuffle(PlayOrder order, bool on) {
  if (on) return PlayOrder::shuffle;
  return shuffles(order) ? PlayOrder::in_turn : order;
}

void set_loop_status(AppState& state, const QString& status) {
  if (const std::optional<PlayOrder> order = order_for_loop_status(state.play_order.order, status)) {
    set_play_order(state, *order);
  }
}

void set_shuffle(AppState& state, bool on) {
  // Writing on while already shuffling yields the same order, so set_play_order returns early and
  // the round's played rows survive.
  set_play_order(state, order_for_shuffle(state.play_order.order, on));
}

}  // namespace velmo
