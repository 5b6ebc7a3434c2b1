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

// Where each frame of `mp3` starts, from `from` on: MPEG-1 layer III frame
// lengths, from each header's bit rate and padding, at 44100 Hz.
inline std::vector<std::size_t> frame_starts(const std::string& mp3, std::size_t from = 0) {
  static constexpr int kKilobitsPerSecond[] = {0,   32,  40,  48,  56,  64,  80,  96,
                                               112, 128, 160, 192, 224, 256, 320, 0};
  std::vector<std::size_t> starts;
  for (std::size_t at = from; at + 4 <= mp3.size();) {
    const auto third = static_cast<unsigned char>(mp3[at + 2]);
    const int kbps = kKilobitsPerSecond[third >> 4];
    if (static_cast<unsigned char>(mp3[at]) != 0xFF || kbps == 0) break;
    starts.push_back(at);
    at += static_cast<std::size_t>(144 * kbps * 1000 / 44100 + ((third >> 1) & 1));
  }
  return starts;
}

// As tone_sequence_track, with the first tone's Info frame in front, told
// the whole sequence: its frames, its bytes and its table of 100 places,
// each the byte (in 256ths of the file, rounded down, as LAME writes it) of
// the frame at that share of the track. A seek that goes by the table
// starts up to a 256th of the file, and a share of a hundredth, early.
inline standin::CatalogueTrack tone_sequence_track_with_info(const std::filesystem::path& folder,
                                                             std::int64_t rid,
                                                             const std::vector<int>& frequencies) {
  standin::CatalogueTrack track = tone_sequence_track(folder, rid, frequencies);
  const std::string audio = read_file(track.tone_file);
  std::string info = read_file(std::filesystem::path(standin::tones_folder()) /
                               ("tone-" + std::to_string(frequencies.at(0)) + ".mp3"))
                         .substr(0, kToneInfoFrameBytes);
  const std::vector<std::size_t> frames = frame_starts(audio);
  const std::size_t total = kToneInfoFrameBytes + audio.size();
  const auto put32 = [&info](std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) info[at + i] = static_cast<char>(value >> (24 - 8 * i) & 0xFF);
  };
  const std::size_t xing = info.find("Info");
  put32(xing + 8, frames.size());
  put32(xing + 12, total);
  for (std::size_t i = 0; i < 100; ++i) {
    const std::size_t byte = kToneInfoFrameBytes + frames[i * frames.size() / 100];
    info[xing + 16 + i] = static_cast<char>(byte * 256 / total);
  }
  const std::size_t lame = info.find("LAME");
  put32(lame + 28, total);  // the music's length
  // The tag's CRC-16 (LAME's: polynomial 0x8005, reflected) over the frame before it.
  unsigned crc = 0;
  for (std::size_t i = 0; i < lame + 34; ++i) {
    crc ^= static_cast<unsigned char>(info[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  info[lame + 34] = static_cast<char>(crc >> 8);
  info[lame + 35] = static_cast<char>(crc & 0xFF);
  const std::filesystem::path path = folder / ("sequence-with-info-" + std::to_string(rid) + ".mp3");
  std::ofstream(path, std::ios::binary) << info << audio;
  track.tone_file = path.string();
  return track;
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
