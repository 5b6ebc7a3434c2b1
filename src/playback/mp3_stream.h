// A track that plays while it downloads. The worker downloading it publishes
// how much of the growing file has arrived; the audio callback reads the new
// bytes through the stream's own descriptor, has libmpg123 decode them (its
// feed interface: it never reads the file itself, nor looks at its end), converts the
// sound to the output's format and plays silence where the bytes run short.
// Neither the MP3 nor its sound is ever held whole in memory.
//
// The life of a stream, in four steps:
// - Made by the worker on the download's first write, over the temporary
//   file, with a descriptor of its own that outlives the file's rename.
// - Probed by the worker, which publishes each write and feeds the decoder
//   until it knows the track's format; a body that is no MP3 ends here.
// - Handed over (start_stream, audio.h) once it is recognised and its choice
//   is still the last one: Mix_HookMusic installs it under SDL_mixer's audio
//   lock, and from then on only the audio callback touches the decoder. The
//   worker goes on publishing until the download ends, then finishes it.
// - Retired when another track replaces it, a failed download silences it,
//   or the sound is halted: the hook's argument is swapped under the audio
//   lock first, so no callback still uses it, and the last of its two owners
//   (the worker and the audio piece) frees it outside every lock.
//
// Seeking is asked for from any thread and done by the audio callback at its
// next call (libmpg123's feedseek names the byte to feed from): the decoder
// stays the callback's alone. Bytes not yet arrived are waited for, as on a
// slow line, while a range of them may be fetched beside the download
// (range_fetcher.h).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "playback/cbr_seek.h"
#include "playback/frame_check.h"
#include "playback/stream_length.h"
#include "playback/wakeup.h"
#include "support/unique_fd.h"

struct mpg123_handle_struct;
struct _SDL_AudioStream;

namespace velmo::player {

struct Mpg123Api;
struct MixerApi;
// The output's sound: SDL's sample format (AUDIO_S16SYS, ...), as Mix_QuerySpec tells it.
struct OutputSpec {
  int rate = 0;
  std::uint16_t format = 0;
  int channels = 0;
};

class Mp3Stream {
 public:
  // Opens a descriptor of its own on `file`, the download's temporary file:
  // it stays valid when the file is renamed into place. Loads libmpg123 and
  // SDL_mixer unless they are loaded.
  // Throws std::runtime_error.
  Mp3Stream(const std::filesystem::path& file, const OutputSpec& output);
  ~Mp3Stream();
  Mp3Stream(const Mp3Stream&) = delete;
  Mp3Stream& operator=(const Mp3Stream&) = delete;

  // The downloading side: the file now holds `bytes_in_file` bytes, readable,
  // of `announced_bytes` in all (0: not announced).
  void publish(std::size_t bytes_in_file, std::size_t announced_bytes = 0);
  // The downloading side: every byte of the track has been published.
  void finish();

  // The range side (range_fetcher.h): the file also holds the bytes from
  // `from` to `to`, readable, past what the download has published. Replaces
  // the range published before.
  void publish_range(std::size_t from, std::size_t to);
  // The range side: where the decoder reads, when a seek has sent it past
  // the download's bytes (by more than the download brings in a moment) and
  // no range has them; none otherwise.
  std::optional<std::size_t> needs_range_from() const;
  // The range side: woken when needs_range_from() changes to a new place,
  // from the audio callback.
  Wakeup& range_need_changed() { return range_need_changed_; }
  // The range side: the byte the decoder reads next.
  std::size_t reading_at() const { return reading_at_.load(std::memory_order_acquire); }
  // The range side: whether the download has brought the bytes before `offset`.
  bool has_arrived(std::size_t offset) const { return published_.load(std::memory_order_acquire) >= offset; }

  // The downloading side, before the stream is handed to the audio callback:
  // feeds what has been published to a frame check (frame_check.h) until a
  // few frames in a row agree, then to the decoder until it knows the
  // track's format. False while it needs more bytes. Throws
  // std::runtime_error when the bytes cannot be an MP3.
  bool probe();
  // The downloading side, once probe() has recognised the track: the format
  // its first frames agreed in, which a range's frames must agree with too.
  FrameFormat frame_format() const { return frame_format_; }

  // The downloading side, before the hand-over: `report` is told, on the
  // audio thread, when the decoder gives up before the end of the track.
  void on_early_end(std::function<void(std::string_view why)> report);

  // The audio callback's side, once the stream has been handed over: writes
  // `length` bytes of sound in the output's format, silence where the bytes
  // run short. After running short it holds until half a second of the
  // track is readable past the decoder (from the bit rate probe() read,
  // within 2 to 64 KiB; 8 KiB when the first frame told none), or the
  // download has ended, before it sounds again, so that a slow line gives
  // pauses rather than stutter; a seek drops the hold. True only for the
  // call in which the track played to its end. Never throws: it runs on
  // SDL's audio thread.
  bool fill(std::uint8_t* out, std::size_t length) noexcept { return fill(out, length, nullptr); }
  // As above; `sounded`, unless null, is told how many of the bytes are the
  // track's sound, from the start of `out`: the rest is silence. At the
  // track's end that is where the next track's sound may go on.
  bool fill(std::uint8_t* out, std::size_t length, std::size_t* sounded) noexcept;

  // Whether the track has played to its end; from any thread.
  bool ended() const { return ended_.load(std::memory_order_acquire); }

  // How much of the track has sounded: the silence played while bytes ran
  // short does not count; a seek moves it to the new place at once. From any
  // thread.
  std::chrono::microseconds played() const;

  // Moves to `place` from the track's beginning, at the audio callback's
  // next call; a later seek replaces one not yet done. A place at or past the
  // track's end ends it. From any thread.
  void seek(std::chrono::microseconds place);

  // The track's length once the decoder can tell it; zero before. From any
  // thread.
  StreamLength length() const;

 private:
  enum class Decoded { more, short_of_bytes, at_end };

  bool frames_agree();
  std::size_t read_published(std::size_t offset);
  bool feed_more();
  bool land();
  std::size_t readable_until(std::size_t offset) const;
  void tell_reading();
  void use_format(long rate, int channels);
  void change_format();
  bool enough_ahead() const;
  std::size_t take_converted(std::uint8_t* out, std::size_t room);
  Decoded decode_into(std::uint8_t* out, std::size_t length, std::size_t& produced);
  void drain_at_end();
  void tell_early_end() noexcept;
  void end();
  void seek_now(std::int64_t place_us);
  void not_evenly_framed();
  void learn_length();
  std::uint64_t output_bytes_per_second() const;

  // --- Fixed at construction; read by both sides.
  const OutputSpec output_;
  const std::uint8_t silence_;
  const Mpg123Api& mpg123_;  // loaded before fd_ opens: a failed load leaks no descriptor
  const MixerApi& mixer_;
  std::unique_ptr<FrameCheck>
      frame_check_;  // made before fd_ opens, as the two above; gone once frames agree
  const UniqueFd fd_;
  FrameFormat frame_format_;  // the downloading side's, set when the frames agree

  // --- Stored only by the downloading side (release); the audio callback
  // loads them (acquire) and then reads the file up to `published_`.
  std::atomic<std::size_t> published_{0};
  std::atomic<std::size_t> announced_{0};  // 0: the server announced no length
  std::atomic<bool> complete_{false};

  // --- Stored only by the range side (release): the bytes from the high 32
  // bits to the low 32 bits are in the file; the audio callback loads it
  // (acquire). One word, so that the two ends always belong together.
  std::atomic<std::uint64_t> range_{0};

  // --- Stored only by the audio callback after each call; the range side
  // reads them. `needs_range_from_` is kNoRange when the decoder has its bytes.
  static constexpr std::size_t kNoRange = static_cast<std::size_t>(-1);
  std::atomic<std::size_t> reading_at_{0};
  std::atomic<std::size_t> needs_range_from_{kNoRange};
  Wakeup range_need_changed_;

  // --- Stored by seek (any thread); the audio callback loads it, does it,
  // then sets -1 unless a newer one came meanwhile. -1: none asked for.
  std::atomic<std::int64_t> seek_to_us_{-1};

  // --- Stored only by the audio callback; read from any thread.
  std::atomic<bool> ended_{false};
  std::atomic<std::uint64_t> played_bytes_{0};  // of sound in the output's format, from the beginning
  std::atomic<std::int64_t> length_us_{0};      // 0: not known yet
  std::atomic<bool> length_whole_{false};

  // --- The decoder's side: the downloading side alone until the hand-over,
  // the audio callback alone after it. No lock: the hand-over (under
  // SDL_mixer's audio lock) orders the two.
  mpg123_handle_struct* decoder_ = nullptr;
  _SDL_AudioStream* converter_ = nullptr;  // null while mpg123's sound is the output's
  long decoded_rate_ = 0;                  // the decoder's sound, as its last format said
  int decoded_channels_ = 2;
  std::size_t checked_ = 0;  // bytes of the file given to the frame check
  std::size_t fed_ = 0;      // bytes of the file given to the decoder
  // After a seek, the decoder is fed from the first of a few frames in a row
  // of the track's format at or after the byte libmpg123 names: past the
  // frames it has indexed it reckons that byte from the bit rate, mostly in
  // the middle of a frame, and took the false frame headers it found there
  // for frames of other rates, its length going wrong with them.
  const std::unique_ptr<FrameCheck> landing_check_ = std::make_unique<FrameCheck>();
  // A track of one bit rate seeks to the byte of its place (cbr_seek.h);
  // told at the first seek once the decoder has read frames of the track.
  std::optional<CbrFrames> cbr_;
  bool frames_told_ = false;
  bool reckoned_ = false;                // the last seek's byte was reckoned so
  bool landing_ = false;                 // fed_ is the byte named: the frames are still looked for
  std::size_t landing_checked_ = 0;      // bytes of the file given to landing_check_
  std::size_t resume_bytes_ = 8 * 1024;  // the hold: half a second at 128 kbit/s until probe() reads the rate
  bool holding_ = false;                 // ran short: silent until enough is ahead
  bool flushed_ = false;                 // the converter has been told the track ended
  std::function<void(std::string_view)> early_end_;
  std::size_t size_told_ = 0;  // the file size the decoder estimates the length from
  std::array<std::uint8_t, 16 * 1024> input_{};
  std::array<std::uint8_t, 16 * 1024> sound_{};  // decoded, before conversion
};

}  // namespace velmo::player
