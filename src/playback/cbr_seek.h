// A seek in a track of constant bit rate, to the byte of the place. Past
// the frames it has read, libmpg123's fuzzy seek names the byte the Info
// tag's table of 100 places gives (up to 1 % of the file early: 44 KB for
// 3:00 of a four-minute track at 128 kbit/s, more as tracks grow), and that
// many bytes had to arrive before the place sounded. In a track of constant
// bit rate every frame's offset is known: the first frame's offset plus
// the frames before it at their even length (the encoder pads one frame in
// so many by a byte to keep the rate). The seek hands libmpg123 that offset
// as its index, so that it names the byte of the frame it decodes from (a
// few frames before the place, for the bit reservoir) and counts it as the
// frame it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

struct mpg123_handle_struct;

namespace velmo::player {

struct Mpg123Api;

// How many bytes before the reckoned offset a seek's byte lies: files joined
// from several encodings drift a few bytes from one even pattern, and the
// frames are then looked for from there (Mp3Stream's landing), so that the
// frame is never missed by starting a byte inside it.
inline constexpr off_t kCbrSeekSlackBytes = 16;

// Where the frames of a track of constant bit rate lie.
struct CbrFrames {
  off_t first_frame_at = 0;  // the first audio frame, after any Info frame
  long samples_per_frame = 0;
  long bytes_per_frame = 0;  // without padding
  long padding_share = 0;    // of `rate`: the frames that carry a byte of padding
  long rate = 0;

  // Where frame `frame` (from 0) starts, padded as LAME pads: one frame in
  // rate / padding_share, the first not.
  off_t offset_of(off_t frame) const;
};

// The frames of the track `decoder` reads, once it has read a few from the
// start: none unless it is layer III at one bit rate (no Xing table of
// variable rate, and the frames read so far of one length, give or take
// the padding byte).
std::optional<CbrFrames> cbr_frames(const Mpg123Api& mpg123, mpg123_handle_struct* decoder);

// mpg123_feedseek to `sample`, with the decoder's index set so that the
// frame it decodes from is found at its reckoned byte (less the slack),
// which `input_offset` names. What mpg123_feedseek answers.
off_t seek_by_reckoning(const Mpg123Api& mpg123, mpg123_handle_struct* decoder, const CbrFrames& frames,
                        off_t sample, off_t* input_offset);

}  // namespace velmo::player
