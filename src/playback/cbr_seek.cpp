#include "playback/cbr_seek.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "playback/mpg123_api.h"

namespace velmo::player {

namespace {

// How far apart two frames of the index may lie from their even reckoning:
// the padding byte, and a byte of rounding.
constexpr off_t kIndexToleranceBytes = 2;

}  // namespace

off_t CbrFrames::offset_of(off_t frame) const {
  if (frame <= 0) return first_frame_at;
  // LAME pads frame n when the share carried so far first reaches a byte:
  // frames 1 to n hold ceil((n - 1) * share / rate) padding bytes before
  // frame n, frame 0 none.
  const off_t padding = ((frame - 1) * padding_share + rate - 1) / rate;
  return first_frame_at + frame * bytes_per_frame + padding;
}

std::optional<CbrFrames> cbr_frames(const Mpg123Api& mpg123, mpg123_handle_struct* decoder) {
  mpg123_frameinfo info{};
  if (mpg123.info(decoder, &info) != MPG123_OK) return std::nullopt;
  if (info.layer != 3 || info.vbr != MPG123_CBR || info.bitrate <= 0 || info.rate <= 0) return std::nullopt;
  const int samples = mpg123.samples_per_frame(decoder);
  if (samples <= 0) return std::nullopt;
  off_t* offsets = nullptr;
  off_t step = 0;
  size_t fill = 0;
  if (mpg123.index(decoder, &offsets, &step, &fill) != MPG123_OK || fill < 2 || step <= 0)
    return std::nullopt;
  // Bytes per frame, times the rate: samples / 8 bytes per bit, kbit/s.
  const long per_frame_times_rate = static_cast<long>(samples) * info.bitrate * 125;
  CbrFrames frames{.first_frame_at = offsets[0],
                   .samples_per_frame = samples,
                   .bytes_per_frame = per_frame_times_rate / info.rate,
                   .padding_share = per_frame_times_rate % info.rate,
                   .rate = info.rate};
  // The frames read so far lie where the reckoning puts them: a track whose
  // rate changes (variable, without a table saying so) does not.
  for (size_t entry = 1; entry < fill; ++entry) {
    const off_t reckoned = frames.offset_of(static_cast<off_t>(entry) * step);
    if (std::abs(offsets[entry] - reckoned) > kIndexToleranceBytes) return std::nullopt;
  }
  return frames;
}

off_t seek_by_reckoning(const Mpg123Api& mpg123, mpg123_handle_struct* decoder, const CbrFrames& frames,
                        off_t sample, off_t* input_offset) {
  // Layer III decodes a few frames before the place first (MPG123_PREFRAMES,
  // one at least), for the bit reservoir.
  long preframes = 0;
  double unused = 0;
  if (mpg123.getparam(decoder, MPG123_PREFRAMES, &preframes, &unused) != MPG123_OK) preframes = 1;
  const off_t lead = std::max(1L, preframes);
  // An index of two entries, the first frame and `frame`, one step apart:
  // libmpg123 finds `frame` there, and reads on from it to the frame it
  // decodes from.
  const auto index_at = [&](off_t frame) {
    off_t entries[2] = {frames.first_frame_at, frames.offset_of(frame) - kCbrSeekSlackBytes};
    return mpg123.set_index(decoder, entries, frame, 2) == MPG123_OK;
  };
  // At or before the frame it decodes from: the encoder's delay, which
  // libmpg123 adds to the sample, only moves that later.
  const off_t frame = sample / frames.samples_per_frame - lead;
  if (frame < 1 || !index_at(frame)) return mpg123.feedseek(decoder, sample, SEEK_SET, input_offset);
  off_t reached = mpg123.feedseek(decoder, sample, SEEK_SET, input_offset);
  if (reached < 0) return reached;
  // Now it has said which frame that is; past `frame`, the index is set
  // there and the seek made again, so that no frame before is asked for.
  const off_t decodes_from = mpg123.tellframe(decoder) - lead;
  if (decodes_from > frame && index_at(decodes_from)) {
    reached = mpg123.feedseek(decoder, sample, SEEK_SET, input_offset);
  }
  return reached;
}

}  // namespace velmo::player
