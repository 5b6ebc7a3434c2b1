// The play order: its names, the control in the band below the list that
// cycles through the orders, and the order kept across runs. What each order
// puts next is the sequencer's (app/lists/sequencer.h).
#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// "单曲播放", "顺序播放", "列表循环", "单曲循环" or "随机播放".
QString play_order_text(PlayOrder order);

// The name the settings file keeps the order under, which never changes
// with its label: "once", "in_turn", "repeat_list", "repeat_one", "shuffle".
QString play_order_name(PlayOrder order);

// The order kept as `kept`: its name, or its label as files before the
// names kept it; the default ("单曲播放") for anything else.
PlayOrder play_order_kept_as(const QString& kept);

// The order the control shows after `order`: the five in turn, then the
// first again.
PlayOrder next_play_order(PlayOrder order);

// Builds the control into `area` of `window` with the kept order, and has
// the order go on after every command and change of the sound. Returns the
// control, for the tab order.
std::vector<QWidget*> build_play_order(AppState& state, QWidget* window, const QRect& area);

// Makes `order` the play order, shows it and keeps it in the listener's
// settings. Becoming "随机播放" starts a new round with the current row.
void set_play_order(AppState& state, PlayOrder order);

// The control's command: the next order.
void cycle_play_order(AppState& state);

}  // namespace velmo
