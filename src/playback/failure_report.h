// How a playback worker tells of its failure: one line saying why, on the
// worker's thread or the audio thread.
#pragma once

#include <functional>
#include <string_view>

namespace velmo::player {

using FailureReport = std::function<void(std::string_view why)>;

}  // namespace velmo::player
