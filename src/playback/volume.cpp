#include "playback/volume.h"

#include <algorithm>
#include <cmath>

namespace velmo::player {

float gain_for_volume(double fraction) {
  const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  return static_cast<float>(clamped * clamped * clamped);
}

void scale_samples(std::int16_t* samples, std::size_t frames, int channels, float from, float to) {
  if (frames == 0 || channels <= 0) return;
  // The last frame reaches `to`: the next callback goes on from there.
  const float step = frames > 1 ? (to - from) / static_cast<float>(frames - 1) : 0.0f;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float gain = frames > 1 ? from + step * static_cast<float>(frame) : to;
    std::int16_t* sample = samples + frame * static_cast<std::size_t>(channels);
    for (int channel = 0; channel < channels; ++channel) {
      // A gain of at most 1 keeps every sample within its range.
      sample[channel] = static_cast<std::int16_t>(std::lrint(static_cast<float>(sample[channel]) * gain));
    }
  }
}

}  // namespace velmo::player
