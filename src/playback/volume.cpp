#include "playback/volume.h"

#include <algorithm>
#include <cmath>

namespace velmo::player {

namespace {

// Gains in fixed point, 1.0 as 1 << 16: integer arithmetic the compiler
// vectorises, where a float rounding per sample would call into libm.
constexpr int kGainShift = 16;

std::int64_t fixed_gain(float gain) {
  return std::lround(static_cast<double>(std::clamp(gain, 0.0f, 1.0f)) * (1 << kGainShift));
}

void scale_frame(std::int16_t* frame, int channels, std::int64_t gain) {
  constexpr std::int64_t kHalf = 1 << (kGainShift - 1);
  // A gain of at most 1 keeps every sample within its range.
  for (int channel = 0; channel < channels; ++channel) {
    frame[channel] = static_cast<std::int16_t>((frame[channel] * gain + kHalf) >> kGainShift);
  }
}

}  // namespace

float gain_for_volume(double fraction) {
  const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  return static_cast<float>(clamped * clamped * clamped);
}

void scale_samples(std::int16_t* samples, std::size_t frames, int channels, float from, float to) {
  if (frames == 0 || channels <= 0) return;
  const std::int64_t start = fixed_gain(from);
  const std::int64_t end = fixed_gain(to);
  const auto step = static_cast<std::size_t>(channels);
  if (start == end || frames == 1) {
    for (std::size_t frame = 0; frame < frames; ++frame) scale_frame(samples + frame * step, channels, end);
    return;
  }
  // The last frame reaches `to`: the next callback goes on from there.
  const auto last = static_cast<std::int64_t>(frames - 1);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const std::int64_t gain = start + (end - start) * static_cast<std::int64_t>(frame) / last;
    scale_frame(samples + frame * step, channels, gain);
  }
}

}  // namespace velmo::player
