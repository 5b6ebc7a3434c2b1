/*
 * Measures raw sound by its left channel: the end of the file as a level or a tone, or everything
 * from an offset on as sounding and silent windows. last_frames fetches whole frames for
 * heard_level and heard_tone, and left_rms turns them into a level; heard_tone then lets power_at
 * pick among the known tones. sounding_windows reads on its own but applies the same silence
 * threshold.
 */
#include "tone_detector.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace velmo::testing_support {

namespace {
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// heard_tone can answer only with one of these; another frequency would be reported as whichever
// of them has the most power.
constexpr int kTones[] = {262, 392, 523, 659, 784, 988};
constexpr double kSilenceRms = 0.02;  // the tones are at about 0.35 RMS
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);

// `count` must be above 0, or this divides by zero.
double left_rms(const std::int16_t* frames, std::size_t count) {
  double energy = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double left = frames[i * kChannels] / 32768.0;
    energy += left * left;
  }
  return std::sqrt(energy / static_cast<double>(count));
}

// Power of one frequency in the samples (Goertzel).
double power_at(const std::vector<double>& samples, int frequency) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kSampleRate);
  double previous = 0;
  double before = 0;
  for (double sample : samples) {
    const double current = sample + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  // The last two states give the squared magnitude. It grows with the number of samples, so only
  // powers of equally many are comparable.
  return previous * previous + before * before - coefficient * previous * before;
}
}  // namespace

int tone_frequency(const standin::CatalogueTrack& track) {
  // "tone-<frequency>.mp3"
  return std::stoi(track.tone_file.substr(5));
}

namespace {
// The last `window` of the file's frames; none when it holds fewer.
std::vector<std::int16_t> last_frames(const std::filesystem::path& raw_sound,
                                      std::chrono::milliseconds window) {
  const std::size_t frames = static_cast<std::size_t>(kSampleRate * window.count() / 1000);
  std::ifstream in(raw_sound, std::ios::binary | std::ios::ate);
  // Opened at its end, the file gives its size here. On failure tellg gives -1, a huge size once
  // cast, so `!in` has to be tested too.
  const auto size = static_cast<std::size_t>(in.tellg());
  if (!in || size < frames * kFrameBytes) return {};
  // Counts whole frames, or samples would be read across their borders: of 17645 bytes, 4411
  // frames, the last 4410 start at byte 4.
  in.seekg(static_cast<std::streamoff>((size / kFrameBytes - frames) * kFrameBytes));
  std::vector<std::int16_t> raw(frames * kChannels);
  in.read(reinterpret_cast<char*>(raw.data()),
          static_cast<std::streamsize>(raw.size() * sizeof(std::int16_t)));
  return raw;
}
}  // namespace

double heard_level(const std::filesystem::path& raw_sound, std::chrono::milliseconds window) {
  const std::vector<std::int16_t> raw = last_frames(raw_sound, window);
  return raw.empty() ? 0.0 : left_rms(raw.data(), raw.size() / kChannels);
}

int heard_tone(const std::filesystem::path& raw_sound, std::chrono::milliseconds window) {
  const std::vector<std::int16_t> raw = last_frames(raw_sound, window);
  const std::size_t frames = raw.size() / kChannels;
  // Without this test, faint noise would still yield a strongest tone.
  if (raw.empty() || left_rms(raw.data(), frames) < kSilenceRms) return 0;
  std::vector<double> left(frames);
  for (std::size_t i = 0; i < frames; ++i) left[i] = raw[i * kChannels] / 32768.0;

  int strongest = 0;
  double strongest_power = 0;
  for (int tone : kTones) {
    const double power = power_at(left, tone);
    if (power > strongest_power) {
      strongest_power = power;
      strongest = tone;
    }
  }
  return strongest;
}

std::vector<bool> sounding_windows(const std::filesystem::path& raw_sound, std::size_t from,
                                   std::chrono::milliseconds window) {
  const std::size_t frames = static_cast<std::size_t>(kSampleRate * window.count() / 1000);
  std::ifstream in(raw_sound, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from / kFrameBytes * kFrameBytes));
  std::vector<std::int16_t> raw(frames * kChannels);
  std::vector<bool> sounding;
  // A last part shorter than a window fails the read and is dropped.
  while (in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(frames * kFrameBytes))) {
    sounding.push_back(left_rms(raw.data(), frames) >= kSilenceRms);
  }
  return sounding;
}

}  // namespace velmo::testing_support
