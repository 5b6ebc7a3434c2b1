// The play order: what follows a track that has played to its end, the
// control in the band below the list that cycles through the orders, and
// going on by itself.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "app/app_state.h"

namespace velmo {

// "单曲播放", "顺序播放", "列表循环", "单曲循环" or "随机播放".
QString play_order_text(PlayOrder order);

// The order named `text`; the default ("单曲播放") for any other text.
PlayOrder play_order_named(const QString& text);

// The order the control shows after `order`: the five in turn, then the
// first again.
PlayOrder next_play_order(PlayOrder order);

// Shows the play order on its control: its text, and its name for screen
// readers and as a tooltip ("播放顺序：列表循环").
void show_play_order(AppState& state);

// Makes `order` the play order, shows it and keeps it in the listener's
// settings. Becoming "随机播放" starts a new round with the current row.
void set_play_order(AppState& state, PlayOrder order);

// The control's command: the next order.
void cycle_play_order(AppState& state);

// Row `row` of the result list has started to play: the history and the
// shuffle's round note it.
void note_played(AppState& state, int row);

// While shuffling, ▶| and going on take a row not yet played in this round;
// once every row has played, a new round begins, without the current row.
// Throws std::runtime_error for an empty result list.
int shuffled_row(AppState& state);

// While shuffling, |◀ goes back to the row that played before the current
// one; none at the start of the history or once the list has changed.
std::optional<int> row_played_before(const AppState& state);

// |◀ while shuffling: plays row_played_before() and takes the current row off
// the history. Does nothing without one. Throws as play_num does.
void step_back_through_history(AppState& state);

// Called after every handler (app/handler_guard.h) and whenever the sound
// changes (app/window.cpp): once the track chosen last has played to its end, plays
// what the order puts next, as ▶| does. A failure moves on at most once
// more, then stops with one line on stderr. Waits for a handler that is
// waiting: its own end calls this again.
void go_on_at_end(AppState& state);

// The worker of track `track` failed and nothing plays: if going on started
// it, and not already after a failure, moves on once more.
void go_on_after_failure(AppState& state, std::uint64_t track);

}  // namespace velmo
