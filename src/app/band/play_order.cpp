/*
 * Keeps one table of the play orders and answers from it: an order's name, its label, the order a
 * kept text stands for and the one that follows. A click runs cycle_play_order, which hands the
 * next order to set_play_order, where the state changes, the label is redrawn and the setting is
 * kept. build_play_order has to run first, since showing an order writes to the control it makes.
 */
#include "app/band/play_order.h"

#include <QPushButton>
#include <algorithm>
#include <array>

#include "app/choice/going_on.h"
#include "app/choice/sequence.h"
#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_keeper.h"

namespace velmo {

namespace {

// The orders in the turn the control takes them, each with the name the
// settings file keeps and the label the control shows.
struct OrderNames {
  PlayOrder order;
  const char* name;
  const char* label;
};
// next_play_order walks these rows from top to bottom, and names_of falls back to the first, so
// moving a row can change both.
constexpr std::array<OrderNames, 5> kOrders = {{
    {PlayOrder::once, "once", "单曲播放"},
    {PlayOrder::in_turn, "in_turn", "顺序播放"},
    {PlayOrder::loop_list, "repeat_list", "列表循环"},
    {PlayOrder::repeat_track, "repeat_one", "单曲循环"},
    {PlayOrder::shuffle, "shuffle", "随机播放"},
}};

// Kept by its name; a label an earlier file holds is still read.
bool is_kept_order(const QString& kept) {
  return std::any_of(kOrders.begin(), kOrders.end(),
                     [&kept](const OrderNames& names) { return kept == names.name || kept == names.label; });
}

const Setting<QString> kOrderSetting{"play_order", "once", is_kept_order};

const OrderNames& names_of(PlayOrder order) {
  for (const OrderNames& names : kOrders) {
    if (names.order == order) return names;
  }
  return kOrders.front();
}

void show_play_order(AppState& state) {
  QPushButton* control = state.play_order.control;
  const QString text = play_order_text(state.play_order.order);
  control->setText(text);
  control->setAccessibleName("播放顺序：" + text);
  control->setToolTip(control->accessibleName());
}

}  // namespace

QString play_order_text(PlayOrder order) { return names_of(order).label; }

QString play_order_name(PlayOrder order) { return names_of(order).name; }

PlayOrder play_order_kept_as(const QString& kept) {
  for (const OrderNames& names : kOrders) {
    if (kept == names.name || kept == names.label) return names.order;
  }
  return PlayOrder::once;
}

// From shuffle, the last row, at + 1 is the end, so the first row's once comes back; from once it
// gives in_turn.
PlayOrder next_play_order(PlayOrder order) {
  const auto at = std::find_if(kOrders.begin(), kOrders.end(),
                               [order](const OrderNames& names) { return names.order == order; });
  return at + 1 == kOrders.end() ? kOrders.front().order : (at + 1)->order;
}

std::vector<QWidget*> build_play_order(AppState& state, QWidget* window, const QRect& area) {
  PlayOrderRoom& room = state.play_order;
  // Read before show_play_order, which takes the label from the state.
  room.order = play_order_kept_as(take_setting(state, kOrderSetting));
  room.control = add_control<QPushButton>(window, "play_order", 9);
  room.control->setGeometry(area);
  room.control->setFlat(true);
  show_play_order(state);
  on_click(state, room.control, cycle_play_order);
  return {room.control};
}

void set_play_order(AppState& state, PlayOrder order) {
  guarded(state, "cannot change the play order", [&] {
    // Choosing the order already in force leaves the readied track and a running shuffle round
    // untouched.
    if (order == state.play_order.order) return;
    state.play_order.order = order;
    // What follows is the new order's to choose.
    drop_readied(state);
    if (order == PlayOrder::shuffle) start_round(state);
    show_play_order(state);
    keep_setting(state, kOrderSetting, play_order_name(order));
  });
}

void cycle_play_order(AppState& state) { set_play_order(state, next_play_order(state.play_order.order)); }

}  // namespace velmo
