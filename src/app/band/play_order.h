// The play order: what follows a track that has played to its end, the
// control in the band below the list that cycles through the orders, the
// order kept across runs, and going on by itself.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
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

// While shuffling, ▶| and going on take a row not yet played in this round;
// once every row has played, a new round begins, without the current row.
// Throws std::runtime_error for an empty result list.
int shuffled_row(AppState& state);

// While shuffling, |◀ goes back to the row that played before the current
// one; none at the start of the history or once the list has changed.
std::optional<int> row_played_before(const AppState& state);

// |◀ while shuffling: plays row_played_before(). Does nothing without one.
// Throws as play_num does.
void step_back_through_history(AppState& state);

// Part of the settle step: once the track chosen last has played to its
// end, plays what the order puts next, as ▶| does. A failure moves on at
// most once more, then stops with one line on stderr; so do two tracks in a
// row that it started and that ended within a second. Waits for a handler
// that is waiting: its own end settles again.
void go_on_at_end(AppState& state);

// The worker of track `track` failed and nothing plays: if going on started
// it, and not already after a failure, moves on once more.
void go_on_after_failure(AppState& state, std::uint64_t track);

}  // namespace velmo
