#include "playback/mp3_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "playback/frame_check.h"
#include "playback/mixer_api.h"
#include "playback/mpg123_api.h"
#include "support/files.h"

namespace velmo::player {

namespace {

// The decoder's output: 16-bit samples at the track's own rate, with as many
// channels as the output has where mpg123 can make them (it doubles mono).
constexpr SDL_AudioFormat kDecodedFormat = AUDIO_S16SYS;

int decoded_channels(const OutputSpec& output) { return output.channels == 1 ? 1 : 2; }

bool needs_conversion(long rate, int channels, const OutputSpec& output) {
  return rate != output.rate || channels != output.channels || output.format != kDecodedFormat;
}

}  // namespace

Mp3Stream::Mp3Stream(const std::filesystem::path& file, const OutputSpec& output)
    : output_(output),
      silence_(output.format == AUDIO_U8 ? 0x80 : 0),
      mpg123_(mpg123_api()),
      mixer_(mixer_api()),
      frame_check_(std::make_unique<FrameCheck>()),
      fd_(open_for_reading(file)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
  const Mpg123Api& mpg123 = mpg123_;
  int error = MPG123_OK;
  decoder_ = mpg123.new_handle(nullptr, &error);
  if (decoder_ == nullptr) {
    ::close(fd_);
    throw std::runtime_error("cannot create an MP3 decoder");
  }
  const bool ready = mpg123.param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
                     mpg123.param(decoder_, MPG123_RESYNC_LIMIT, kResyncLimitBytes, 0) == MPG123_OK &&
                     mpg123.format_none(decoder_) == MPG123_OK &&
                     mpg123.format(decoder_, 0, decoded_channels(output) == 1 ? MPG123_MONO : MPG123_STEREO,
                                   MPG123_ENC_SIGNED_16) == MPG123_OK &&
                     mpg123.open_feed(decoder_) == MPG123_OK;
  if (!ready) {
    const std::string why = mpg123.strerror(decoder_);
    mpg123.delete_handle(decoder_);
    ::close(fd_);
    throw std::runtime_error("cannot set up the MP3 decoder: " + why);
  }
}

Mp3Stream::~Mp3Stream() {
  if (converter_ != nullptr) mixer_.free_audio_stream(converter_);
  mpg123_.delete_handle(decoder_);
  ::close(fd_);
}

void Mp3Stream::publish(std::size_t bytes_in_file) {
  published_.store(bytes_in_file, std::memory_order_release);
}

void Mp3Stream::finish() { complete_.store(true, std::memory_order_release); }

void Mp3Stream::on_early_end(std::function<void(std::string_view why)> report) {
  early_end_ = std::move(report);
}

bool Mp3Stream::frames_agree() {
  while (frame_check_ != nullptr) {
    const std::size_t got = read_published(checked_);
    if (got == 0) return false;
    checked_ += got;
    if (frame_check_->feed(input_.data(), got)) frame_check_.reset();
  }
  return true;
}

bool Mp3Stream::probe() {
  if (!frames_agree()) return false;
  const Mpg123Api& mpg123 = mpg123_;
  for (;;) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    const int result = mpg123.getformat(decoder_, &rate, &channels, &encoding);
    if (result == MPG123_OK) {
      use_format(rate, channels);
      if (converter_ == nullptr && needs_conversion(rate, channels, output_)) {
        throw std::runtime_error(std::string("cannot convert its sound: ") + mixer_.get_error());
      }
      mpg123_frameinfo info{};
      if (mpg123.info(decoder_, &info) == MPG123_OK && info.bitrate > 0) {
        resume_bytes_ = std::clamp<std::size_t>(static_cast<std::size_t>(info.bitrate) * 1000 / 8 / 2,
                                                2 * 1024, 64 * 1024);
      }
      return true;
    }
    if (result != MPG123_NEED_MORE) throw std::runtime_error(mpg123.strerror(decoder_));
    if (!feed_more()) return false;
  }
}

void Mp3Stream::use_format(long rate, int channels) {
  if (converter_ != nullptr) mixer_.free_audio_stream(converter_);
  converter_ = nullptr;
  decoded_rate_ = rate;
  decoded_channels_ = channels;
  if (!needs_conversion(rate, channels, output_)) return;
  converter_ = mixer_.new_audio_stream(kDecodedFormat, static_cast<Uint8>(channels), static_cast<int>(rate),
                                       output_.format, static_cast<Uint8>(output_.channels), output_.rate);
}

// Reads published bytes from `offset` into input_; how many (0: none yet).
std::size_t Mp3Stream::read_published(std::size_t offset) {
  const std::size_t published = published_.load(std::memory_order_acquire);
  if (offset >= published) return 0;
  const std::size_t wanted = std::min(published - offset, input_.size());
  std::ptrdiff_t got;
  do {
    got = velmo::read_at(fd_, input_.data(), wanted, offset);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool Mp3Stream::feed_more() {
  const std::size_t got = read_published(fed_);
  if (got == 0) return false;
  mpg123_.feed(decoder_, input_.data(), got);
  fed_ += got;
  return true;
}

bool Mp3Stream::enough_ahead() const {
  return complete_.load(std::memory_order_acquire) ||
         published_.load(std::memory_order_acquire) - fed_ >= resume_bytes_;
}

void Mp3Stream::end() { ended_.store(true, std::memory_order_release); }

bool Mp3Stream::fill(std::uint8_t* out, std::size_t length) noexcept {
  const bool ended_before = ended();
  std::size_t produced = 0;
  while (produced < length && !ended()) {
    const std::size_t converted = take_converted(out + produced, length - produced);
    if (converted > 0) {
      produced += converted;
      continue;
    }
    if (flushed_) {
      end();  // the converter has given out the last of the track
      break;
    }
    if (holding_ && !enough_ahead()) break;
    holding_ = false;
    const Decoded decoded = decode_into(out, length, produced);
    if (decoded == Decoded::short_of_bytes) {
      holding_ = true;  // the download is behind: silence until enough is ahead
      break;
    }
    if (decoded == Decoded::at_end) drain_at_end();
  }
  std::memset(out + produced, silence_, length - produced);
  played_bytes_.fetch_add(produced, std::memory_order_relaxed);
  return !ended_before && ended();
}

std::size_t Mp3Stream::take_converted(std::uint8_t* out, std::size_t room) {
  if (converter_ == nullptr) return 0;
  const int got = mixer_.audio_stream_get(converter_, out, static_cast<int>(room));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Decodes what the decoder holds, straight into `out` past `produced` when no
// conversion is needed, else into the converter; feeds it more when it asks.
Mp3Stream::Decoded Mp3Stream::decode_into(std::uint8_t* out, std::size_t length, std::size_t& produced) {
  std::uint8_t* target = converter_ != nullptr ? sound_.data() : out + produced;
  const std::size_t room = converter_ != nullptr ? sound_.size() : length - produced;
  std::size_t done = 0;
  const bool complete = complete_.load(std::memory_order_acquire);  // before the decoder asks for more
  const int result = mpg123_.read(decoder_, target, room, &done);
  if (converter_ != nullptr) {
    if (done > 0) mixer_.audio_stream_put(converter_, sound_.data(), static_cast<int>(done));
  } else {
    produced += done;
  }
  if (result == MPG123_OK) return Decoded::more;
  if (result == MPG123_NEW_FORMAT) {
    change_format();
    return Decoded::more;
  }
  if (result == MPG123_NEED_MORE && feed_more()) return Decoded::more;
  if (result == MPG123_NEED_MORE && !complete) return Decoded::short_of_bytes;
  // Decoded to its end, or past an error the decoder cannot get over.
  if (result != MPG123_NEED_MORE && result != MPG123_DONE) tell_early_end();
  return Decoded::at_end;
}

// Once, on the audio thread: the rest of the track will not be heard.
void Mp3Stream::tell_early_end() noexcept {
  if (!early_end_) return;
  try {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(played()).count();
    early_end_("the track ends early, after " + std::to_string(seconds) +
               " s: " + mpg123_.strerror(decoder_));
  } catch (...) {
    // Nothing to tell it with.
  }
  early_end_ = nullptr;
}

// A track whose rate changes part-way: rare, and costs a moment of sound.
void Mp3Stream::change_format() {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  mpg123_.getformat(decoder_, &rate, &channels, &encoding);
  if (rate == decoded_rate_ && channels == decoded_channels_) return;
  use_format(rate, channels);
  if (converter_ == nullptr && needs_conversion(rate, channels, output_)) end();
}

// The decoder is done: what the converter still holds plays, then the track
// has ended.
void Mp3Stream::drain_at_end() {
  if (converter_ == nullptr) {
    end();
    return;
  }
  if (flushed_) return;
  // SDL 2 pushes out the resampler's held-back tail only when its staging
  // buffer holds something: one frame of silence sees to that.
  const std::array<std::int16_t, 2> silent_frame{};
  mixer_.audio_stream_put(converter_, silent_frame.data(),
                          static_cast<int>(sizeof(std::int16_t)) * decoded_channels_);
  mixer_.audio_stream_flush(converter_);
  flushed_ = true;
}

std::chrono::microseconds Mp3Stream::played() const {
  const std::uint64_t bytes_per_second =
      static_cast<std::uint64_t>(output_.rate) * output_.channels * (SDL_AUDIO_BITSIZE(output_.format) / 8);
  if (bytes_per_second == 0) return {};
  return std::chrono::microseconds(played_bytes_.load(std::memory_order_relaxed) * 1'000'000 /
                                   bytes_per_second);
}

}  // namespace velmo::player
