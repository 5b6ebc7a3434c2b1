// How loud the output plays. The listener's volume is a fraction from 0 to 1;
// the samples are scaled by its cube, in the audio callback, since
// Mix_VolumeMusic does not reach music played through Mix_HookMusic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo::player {

// The gain for the listener's `fraction`, clamped to 0 to 1 (no number: 0):
// its cube, so that equal steps of the control sound like equal steps to the
// ear (half way is 18 dB down, a tenth 60 dB).
float gain_for_volume(double fraction);

// Scales `frames` frames of interleaved 16-bit samples, `channels` to a
// frame, by a gain that goes in a straight line from `from` to `to` across
// them: a change of volume spread over one callback, heard without a click.
void scale_samples(std::int16_t* samples, std::size_t frames, int channels, float from, float to);

}  // namespace velmo::player
