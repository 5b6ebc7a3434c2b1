// first_sound: reads raw signed 16-bit little-endian samples (44.1 kHz
// stereo) from FILE, a FIFO that an audio output writes into, and prints the
// CLOCK_MONOTONIC time in nanoseconds at which the first sample of magnitude
// 64 or more arrived, one line per onset: the first such sample, and each
// one after at least 10 ms of quiet (a new track after a halt, or a place
// sought). It drains FILE until the writer closes it: an output writing into
// a full FIFO would stall. Exits 1 when the writer closed before any sound.
//   first_sound FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Quieter than this is the dither and rounding of a silent stretch.
constexpr int kAudible = 64;
// 10 ms of samples: quiet this long before a sound makes it an onset.
constexpr long kQuietBeforeOnset = 44100 * 2 / 100;

long long monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: first_sound FILE\n");
    return 2;
  }
  // Blocks until the audio output opens its end.
  const int fifo = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fifo < 0) {
    std::fprintf(stderr, "first_sound: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  unsigned char buffer[65536];
  bool heard = false;
  long quiet = kQuietBeforeOnset;  // samples since the last audible one
  bool odd_byte = false;           // a sample's low byte ended the last read
  unsigned char low = 0;
  for (;;) {
    const ssize_t size = read(fifo, buffer, sizeof buffer);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) break;
    const long long arrived = monotonic_nanoseconds();
    for (ssize_t i = 0; i < size; ++i) {
      if (!odd_byte) {
        low = buffer[i];
        odd_byte = true;
        continue;
      }
      odd_byte = false;
      const int sample = static_cast<short>(static_cast<unsigned short>(low | (buffer[i] << 8)));
      if (std::abs(sample) < kAudible) {
        ++quiet;
        continue;
      }
      if (quiet >= kQuietBeforeOnset) {
        std::printf("%lld\n", arrived);
        std::fflush(stdout);
        heard = true;
      }
      quiet = 0;
    }
  }
  return heard ? 0 : 1;
}
