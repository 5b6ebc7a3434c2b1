// Tells which of the stand-in's tones the audio output is playing, from the
// raw sound SDL's disk driver writes: 16-bit stereo at 44100 Hz.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "standin.h"

namespace velmo::testing_support {

// The frequency in Hz of a catalogue track's tone.
int tone_frequency(const standin::CatalogueTrack& track);

// The tone in the last `window` of the file: its frequency, or 0 for silence.
int heard_tone(const std::filesystem::path& raw_sound,
               std::chrono::milliseconds window = std::chrono::milliseconds(100));

// How loud the last `window` of the file is: the left channel's RMS, from 0
// (silence) to 1 (full scale); the stand-in's tones sound at kToneLevel.
inline constexpr double kToneLevel = 0.3536;  // sines at half full scale
double heard_level(const std::filesystem::path& raw_sound,
                   std::chrono::milliseconds window = std::chrono::milliseconds(100));

// The raw sound from byte `from` on, cut into windows of `window`: for each,
// whether it sounds (louder than the silence threshold heard_tone uses).
std::vector<bool> sounding_windows(const std::filesystem::path& raw_sound, std::size_t from,
                                   std::chrono::milliseconds window = std::chrono::milliseconds(10));

}  // namespace velmo::testing_support
