// sound_gap: reads raw signed 16-bit little-endian stereo samples at 44100 Hz
// from FILE, a FIFO that an audio output writes into as it plays, and prints
// the silence between the first track and the next, in ms: from the last
// sample of magnitude 64 or more before a silence of at least 5 ms to the
// first such sample after it. A sample is timed by the moment
// (CLOCK_MONOTONIC) the read that brought it returned, less the samples that
// came after it in that read: SDL's disk driver only roughly keeps to real
// time, so counting samples alone would tell a different gap than the clock.
// When the sound goes on without such a silence for longer than the first
// track lasts (the next one followed it in the same output step), it prints
// the longest run of quieter samples in that stretch instead, counted in
// samples: no step of silence came between.
// It then drains FILE until the writer closes it: an output writing into a
// full FIFO would stall. Exits 1 when the writer closed before a second sound.
//   sound_gap FILE
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Quieter than this is the dither and rounding of a silent stretch.
constexpr int kAudible = 64;
constexpr double kRate = 44100;
// A tone crosses zero for a sample or two; a track ends for longer.
constexpr long long kEndingSilence = 44100 / 200;
// Longer than the first track: the next one has followed it by then.
constexpr long long kPastTheFirstTrack = 44100 * 6;

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_gap FILE\n");
    return 2;
  }
  const int fifo = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fifo < 0) {
    std::fprintf(stderr, "sound_gap: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  unsigned char buffer[65536];
  std::size_t held = 0;         // bytes of a frame left over from the last read
  long long frame = 0;          // frames read so far
  long long first_sound = -1;   // the first audible frame
  long long longest_quiet = 0;  // frames in a row that were not, since then
  long long last_sound = -1;    // the last audible frame
  double last_sound_ms = 0;     // and when it sounded
  bool first_ended = false;     // the first track's sound has ended
  bool measured = false;
  for (;;) {
    const ssize_t size = read(fifo, buffer + held, sizeof buffer - held);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) break;
    if (measured) continue;
    const double arrived = monotonic_ms();
    const std::size_t bytes = held + static_cast<std::size_t>(size);
    const std::size_t frames = bytes / 4;
    for (std::size_t i = 0; i < frames && !measured; ++i, ++frame) {
      const unsigned char* f = buffer + i * 4;
      const int left = static_cast<short>(static_cast<unsigned short>(f[0] | (f[1] << 8)));
      const int right = static_cast<short>(static_cast<unsigned short>(f[2] | (f[3] << 8)));
      const bool audible = std::abs(left) >= kAudible || std::abs(right) >= kAudible;
      if (!audible) {
        if (last_sound >= 0 && frame - last_sound >= kEndingSilence) first_ended = true;
        continue;
      }
      if (first_sound < 0) first_sound = frame;
      if (last_sound >= 0) longest_quiet = std::max(longest_quiet, frame - last_sound - 1);
      if (!first_ended && frame - first_sound >= kPastTheFirstTrack) {
        std::printf("%.2f\n", static_cast<double>(longest_quiet) * 1000.0 / kRate);
        std::fflush(stdout);
        measured = true;
      }
      const double sounded = arrived - static_cast<double>(frames - i) * 1000.0 / kRate;
      if (first_ended) {
        std::printf("%.1f\n", sounded - last_sound_ms);
        std::fflush(stdout);
        measured = true;
      }
      last_sound = frame;
      last_sound_ms = sounded;
    }
    held = bytes - frames * 4;
    std::memmove(buffer, buffer + frames * 4, held);
  }
  return measured ? 0 : 1;
}
