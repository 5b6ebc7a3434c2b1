// A track of several of the stand-in's tones one after another, so that the
// tone heard tells where in the track the sound is.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::testing_support {

// Each tone file starts with one 417-byte Info frame (the length of that
// tone alone): it is left out, so that the frames of the tones follow one
// another as one MP3 of their summed length.
inline constexpr std::size_t kToneInfoFrameBytes = 417;
// 155 frames of 1152 samples at 44100 Hz.
inline constexpr double kToneSequenceStepSeconds = 155.0 * 1152 / 44100;

// The catalogue track `rid`, whose MP3 is the tones of `frequencies` in
// order, written into `folder`.
inline standin::CatalogueTrack tone_sequence_track(const std::filesystem::path& folder, std::int64_t rid,
                                                   const std::vector<int>& frequencies) {
  const std::filesystem::path path = folder / ("sequence-" + std::to_string(rid) + ".mp3");
  std::ofstream out(path, std::ios::binary);
  for (const int frequency : frequencies) {
    const std::string tone = read_file(std::filesystem::path(standin::tones_folder()) /
                                       ("tone-" + std::to_string(frequency) + ".mp3"));
    out << tone.substr(kToneInfoFrameBytes);
  }
  const int seconds = static_cast<int>(kToneSequenceStepSeconds * static_cast<double>(frequencies.size()));
  return {rid, "音阶" + std::to_string(rid), "测试", "测试", seconds, path.string()};
}

// The catalogue track `rid`, whose MP3 is the first `frames` frames of the
// tone of `frequency` (1152 samples at 44100 Hz each, some 26 ms), written
// into `folder`: a short track that soon plays to its end.
inline standin::CatalogueTrack short_tone_track(const std::filesystem::path& folder, std::int64_t rid,
                                                int frequency, std::size_t frames) {
  const std::string tone = read_file(std::filesystem::path(standin::tones_folder()) /
                                     ("tone-" + std::to_string(frequency) + ".mp3"));
  // MPEG-1 layer III frame lengths, from each header's bit rate and padding.
  static constexpr int kKilobitsPerSecond[] = {0,   32,  40,  48,  56,  64,  80,  96,
                                               112, 128, 160, 192, 224, 256, 320, 0};
  std::size_t end = kToneInfoFrameBytes;
  for (std::size_t frame = 0; frame < frames && end + 4 <= tone.size(); ++frame) {
    const auto third = static_cast<unsigned char>(tone[end + 2]);
    end += static_cast<std::size_t>(144 * kKilobitsPerSecond[third >> 4] * 1000 / 44100 + ((third >> 1) & 1));
  }
  const std::filesystem::path path = folder / ("short-" + std::to_string(rid) + ".mp3");
  std::ofstream(path, std::ios::binary) << tone.substr(kToneInfoFrameBytes, end - kToneInfoFrameBytes);
  return {rid, "短曲" + std::to_string(rid), "测试", "测试", 1, path.string()};
}

// The tone that sounds `seconds` into a sequence of `frequencies`.
inline int tone_at(const std::vector<int>& frequencies, double seconds) {
  return frequencies.at(static_cast<std::size_t>(seconds / kToneSequenceStepSeconds));
}

}  // namespace velmo::testing_support
