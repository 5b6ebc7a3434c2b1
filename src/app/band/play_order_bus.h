// The play order as the desktop's media controls read and write it (MPRIS's
// LoopStatus and Shuffle).
#pragma once

#include <QString>
#include <optional>

#include "app/core/app_state.h"

namespace velmo {

// "单曲播放" and "顺序播放" are both LoopStatus "None", "列表循环"
// "Playlist", "单曲循环" "Track"; "随机播放" is Shuffle on, with LoopStatus
// "Playlist", since it reshuffles and plays on.
QString loop_status(PlayOrder order);
bool shuffles(PlayOrder order);

// The order after a write of LoopStatus `status` in `order`: the same when it
// already loops so ("单曲播放" stays, as None), else "顺序播放" for "None",
// "列表循环" for "Playlist", "单曲循环" for "Track". While shuffling, "Playlist"
// keeps the shuffle and the other two end it. None for any other text.
std::optional<PlayOrder> order_for_loop_status(PlayOrder order, const QString& status);

// The order after a write of Shuffle: on is "随机播放"; off ends a shuffle
// with "顺序播放" and leaves any other order as it is.
PlayOrder order_for_shuffle(PlayOrder order, bool on);

// The writes' handlers, taken as the order stands when their turn comes. A
// LoopStatus it does not know is ignored.
void set_loop_status(AppState& state, const QString& status);
void set_shuffle(AppState& state, bool on);

}  // namespace velmo
