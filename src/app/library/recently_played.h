// 最近播放: a track that has sounded a few seconds goes to the top of the
// recently played list, once.
#pragma once

#include "app/core/app_state.h"

namespace velmo {

// How long a track must have sounded to count as played.
inline constexpr std::chrono::seconds kCountsAsPlayed{5};

// Counts each track made current once it has sounded kCountsAsPlayed.
void follow_plays(AppState& state, QWidget* window);

}  // namespace velmo
