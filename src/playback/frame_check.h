// Telling an MP3 from other bytes the way the player plays it: libmpg123
// reads frames (without decoding them) until a few in a row agree in layer,
// sampling rate and channels. Other data (a WAV's PCM, an HTML page) may
// hold a bit pattern that reads as one frame header, seldom as several that
// follow each other where their lengths say and agree.
#pragma once

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace velmo::player {

struct Mpg123Api;

// How far the decoder looks past damaged bytes for the next frame: some KiB
// of damage in the middle of a track are played through, and the search on
// the audio thread stays short.
inline constexpr long kResyncLimitBytes = 64 * 1024;

// What the frames that agreed have in common.
struct FrameFormat {
  int layer = 0;
  long rate = 0;
  bool mono = false;
  bool operator==(const FrameFormat&) const = default;
};

class FrameCheck {
 public:
  // Loads libmpg123 unless it is loaded. Throws std::runtime_error.
  FrameCheck();
  ~FrameCheck();
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  // Takes the next bytes of the body. True once enough frames in a row have
  // agreed; false while more bytes are needed. Throws std::runtime_error
  // ("no MP3 frame in it") when the decoder gives up on them.
  bool feed(const std::uint8_t* bytes, std::size_t size);

  // Once feed has said true: the format the frames agreed in.
  FrameFormat format() const { return {layer_, rate_, mono_}; }
  // Once feed has said true: where the first of the frames that agreed
  // starts, counted from the first byte fed since the check began.
  std::size_t first_frame_at() const { return static_cast<std::size_t>(run_at_); }
  // Once feed has said true: the bitrate in kbit/s the first of them has in
  // its header (of a VBR track, that frame's own).
  int first_frame_bitrate() const { return run_bitrate_; }

  // Forgets every byte fed, to check bytes from another place.
  void restart();

 private:
  bool read_frames();

  const Mpg123Api& mpg123_;
  mpg123_handle_struct* handle_ = nullptr;
  int agreeing_ = 0;     // frames in a row like the last one, each where the one before ended
  long next_at_ = -1;    // where the frame after the last one would start
  long run_at_ = 0;      // where the first frame of the run starts
  int run_bitrate_ = 0;  // and its bitrate
  int layer_ = 0;
  long rate_ = 0;
  bool mono_ = false;
  bool agreed_ = false;
};

}  // namespace velmo::player
