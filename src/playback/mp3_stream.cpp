#include "playback/mp3_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "playback/cbr_seek.h"
#include "playback/frame_check.h"
#include "playback/mixer_api.h"
#include "playback/mpg123_api.h"
#include "support/files.h"
#include "support/paths.h"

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
  if (!fd_) throw std::system_error(errno, std::generic_category(), "cannot read " + utf8_from_path(file));
  const Mpg123Api& mpg123 = mpg123_;
  int error = MPG123_OK;
  decoder_ = mpg123.new_handle(nullptr, &error);
  if (decoder_ == nullptr) {
    throw std::runtime_error("cannot create an MP3 decoder");
  }
  // Gapless: a seek lands on the sample asked for, not on a frame's start.
  // Fuzzy: a seek past the frames indexed so far is reckoned from the bit
  // rate, instead of reading every frame up to it.
  const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_FUZZY;
  const bool ready = mpg123.param(decoder_, MPG123_ADD_FLAGS, flags, 0) == MPG123_OK &&
                     mpg123.param(decoder_, MPG123_RESYNC_LIMIT, kResyncLimitBytes, 0) == MPG123_OK &&
                     mpg123.format_none(decoder_) == MPG123_OK &&
                     mpg123.format(decoder_, 0, decoded_channels(output) == 1 ? MPG123_MONO : MPG123_STEREO,
                                   MPG123_ENC_SIGNED_16) == MPG123_OK &&
                     mpg123.open_feed(decoder_) == MPG123_OK;
  if (!ready) {
    const std::string why = mpg123.strerror(decoder_);
    mpg123.delete_handle(decoder_);
    throw std::runtime_error("cannot set up the MP3 decoder: " + why);
  }
}

Mp3Stream::~Mp3Stream() {
  if (converter_ != nullptr) mixer_.free_audio_stream(converter_);
  mpg123_.delete_handle(decoder_);
}

void Mp3Stream::publish(std::size_t bytes_in_file, std::size_t announced_bytes) {
  announced_.store(announced_bytes, std::memory_order_relaxed);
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
    if (frame_check_->feed(input_.data(), got)) {
      frame_format_ = frame_check_->format();
      frame_check_.reset();
    }
  }
  return true;
}

void Mp3Stream::publish_range(std::size_t from, std::size_t to) {
  if (to > UINT32_MAX) return;  // beyond what one word holds: the download brings it
  range_.store(static_cast<std::uint64_t>(from) << 32 | to, std::memory_order_release);
}

std::optional<std::size_t> Mp3Stream::needs_range_from() const {
  const std::size_t from = needs_range_from_.load(std::memory_order_acquire);
  if (from == kNoRange) return std::nullopt;
  return from;
}

// Where the bytes readable from `offset` on end: the download's, or a
// range's that holds `offset`; `offset` itself when none are there.
std::size_t Mp3Stream::readable_until(std::size_t offset) const {
  const std::size_t published = published_.load(std::memory_order_acquire);
  if (offset < published) return published;
  const std::uint64_t range = range_.load(std::memory_order_acquire);
  const std::size_t from = static_cast<std::size_t>(range >> 32);
  const std::size_t to = static_cast<std::size_t>(range & UINT32_MAX);
  if (offset >= from && offset < to) return to;
  return offset;
}

// Tells the range side where the decoder reads, and whether it waits for
// bytes a range should bring: past the download's end by more than a
// moment of it (16 KiB: 65 ms on a 2 Mbit/s line), so that a stream
// playing at the download's edge never asks for one.
void Mp3Stream::tell_reading() {
  constexpr std::size_t kSoonHere = 16 * 1024;
  reading_at_.store(fed_, std::memory_order_release);
  const bool waits = !complete_.load(std::memory_order_acquire) && readable_until(fed_) == fed_ &&
                     fed_ > published_.load(std::memory_order_acquire) + kSoonHere;
  const std::size_t needed = waits ? fed_ : kNoRange;
  // Only a new place wakes the range side: while the decoder waits at one,
  // or needs none, it sleeps.
  if (needs_range_from_.exchange(needed, std::memory_order_acq_rel) != needed && needed != kNoRange) {
    range_need_changed_.wake();
  }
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

// Reads bytes readable from `offset` on (the download's, or a range's) into
// input_; how many (0: none yet).
std::size_t Mp3Stream::read_published(std::size_t offset) {
  const std::size_t readable = readable_until(offset);
  if (offset >= readable) return 0;
  const std::size_t wanted = std::min(readable - offset, input_.size());
  std::ptrdiff_t got;
  do {
    got = velmo::read_at(fd_.get(), input_.data(), wanted, offset);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool Mp3Stream::feed_more() {
  if (landing_ && !land()) return false;
  const std::size_t got = read_published(fed_);
  if (got == 0) return false;
  mpg123_.feed(decoder_, input_.data(), got);
  fed_ += got;
  return true;
}

// After a seek: moves fed_ on to where the frames of the track start, once
// a few in a row have been found. False while it waits for bytes; when the
// frames found are not the track's, or the check gives up or runs out of
// track, the decoder is fed from the byte named, as it was.
bool Mp3Stream::land() {
  const std::size_t named = fed_;
  for (;;) {
    const std::size_t got = read_published(landing_checked_);
    if (got == 0 && !complete_.load(std::memory_order_acquire)) return false;
    if (got == 0) break;
    landing_checked_ += got;
    try {
      if (landing_check_->feed(input_.data(), got)) {
        if (landing_check_->format() == frame_format_) {
          fed_ = named + landing_check_->first_frame_at();
          if (reckoned_ && landing_check_->first_frame_at() > 2 * kCbrSeekSlackBytes) not_evenly_framed();
        }
        break;
      }
    } catch (const std::exception&) {
      break;
    }
  }
  landing_ = false;
  return true;
}

bool Mp3Stream::enough_ahead() const {
  // After a seek, fed_ may lie past what has arrived.
  return complete_.load(std::memory_order_acquire) || readable_until(fed_) >= fed_ + resume_bytes_;
}

void Mp3Stream::end() { ended_.store(true, std::memory_order_release); }

bool Mp3Stream::fill(std::uint8_t* out, std::size_t length, std::size_t* sounded) noexcept {
  const bool ended_before = ended();
  // The seek is taken back only once done, so that played() never shows the
  // place before it in between.
  std::int64_t seek_to = seek_to_us_.load(std::memory_order_acquire);
  if (seek_to >= 0) {
    if (!ended_before) seek_now(seek_to);
    seek_to_us_.compare_exchange_strong(seek_to, -1, std::memory_order_acq_rel);
  }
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
  if (sounded != nullptr) *sounded = produced;
  played_bytes_.fetch_add(produced, std::memory_order_relaxed);
  if (!length_whole_.load(std::memory_order_relaxed)) learn_length();
  tell_reading();
  return !ended_before && ended();
}

void Mp3Stream::seek(std::chrono::microseconds place) {
  seek_to_us_.store(std::max<std::int64_t>(place.count(), 0), std::memory_order_release);
}

// On the audio callback. Sound decoded for the old place is dropped.
void Mp3Stream::seek_now(std::int64_t place_us) {
  holding_ = false;
  flushed_ = false;
  if (converter_ != nullptr) mixer_.audio_stream_clear(converter_);
  const std::int64_t length_us = length_us_.load(std::memory_order_relaxed);
  if (length_us > 0 && place_us >= length_us) {
    played_bytes_.store(static_cast<std::uint64_t>(length_us) * output_bytes_per_second() / 1'000'000,
                        std::memory_order_relaxed);
    end();  // as if it had played to its end
    return;
  }
  off_t input_offset = 0;
  const off_t sample = static_cast<off_t>(place_us * decoded_rate_ / 1'000'000);
  if (!frames_told_) {
    cbr_ = cbr_frames(mpg123_, decoder_);
    // Told from the frames the decoder has read: after a second of sound
    // there are enough to tell a track of another kind.
    frames_told_ =
        cbr_.has_value() || played_bytes_.load(std::memory_order_relaxed) > output_bytes_per_second();
  }
  reckoned_ = cbr_.has_value();
  const off_t reached = reckoned_ ? seek_by_reckoning(mpg123_, decoder_, *cbr_, sample, &input_offset)
                                  : mpg123_.feedseek(decoder_, sample, SEEK_SET, &input_offset);
  if (reached < 0 || input_offset < 0) return;  // it cannot go there: it plays on where it was
  fed_ = static_cast<std::size_t>(input_offset);
  landing_checked_ = fed_;
  try {
    landing_check_->restart();
    landing_ = true;
  } catch (const std::exception&) {
    landing_ = false;  // fed from the byte named, as before
  }
  played_bytes_.store(static_cast<std::uint64_t>(reached) * output_bytes_per_second() /
                          static_cast<std::uint64_t>(decoded_rate_),
                      std::memory_order_relaxed);
}

// The frames found after a reckoned seek were not where a track of one bit
// rate has them: the seeks from now on go by libmpg123's own reckoning, and
// its index by what it reads.
void Mp3Stream::not_evenly_framed() {
  off_t first = cbr_->first_frame_at;
  mpg123_.set_index(decoder_, &first, 1, 1);
  cbr_.reset();
}

// On the audio callback: the length from the file's size (announced, or
// whole once it has arrived) or its Xing/Info frame, as libmpg123 tells it.
void Mp3Stream::learn_length() {
  if (decoded_rate_ <= 0) return;
  const bool complete = complete_.load(std::memory_order_acquire);
  const std::size_t size =
      complete ? published_.load(std::memory_order_acquire) : announced_.load(std::memory_order_relaxed);
  if (size != 0 && size != size_told_) {
    mpg123_.set_filesize(decoder_, static_cast<off_t>(size));
    size_told_ = size;
  }
  const off_t samples = mpg123_.length(decoder_);
  if (samples <= 0) return;
  length_us_.store(static_cast<std::int64_t>(samples) * 1'000'000 / decoded_rate_, std::memory_order_relaxed);
  if (complete) length_whole_.store(true, std::memory_order_relaxed);
}

StreamLength Mp3Stream::length() const {
  return {std::chrono::microseconds(length_us_.load(std::memory_order_relaxed)),
          length_whole_.load(std::memory_order_relaxed)};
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
  // Decoded to its end: where the decoder stands is the track's exact length.
  const off_t end_sample = mpg123_.tell(decoder_);
  if (complete_.load(std::memory_order_acquire) && end_sample > 0 && decoded_rate_ > 0) {
    length_us_.store(static_cast<std::int64_t>(end_sample) * 1'000'000 / decoded_rate_,
                     std::memory_order_relaxed);
    length_whole_.store(true, std::memory_order_relaxed);
  }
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

std::uint64_t Mp3Stream::output_bytes_per_second() const {
  return static_cast<std::uint64_t>(output_.rate) * output_.channels *
         (SDL_AUDIO_BITSIZE(output_.format) / 8);
}

std::chrono::microseconds Mp3Stream::played() const {
  const std::int64_t seeking_to = seek_to_us_.load(std::memory_order_acquire);
  if (seeking_to >= 0) return std::chrono::microseconds(seeking_to);
  const std::uint64_t bytes_per_second = output_bytes_per_second();
  if (bytes_per_second == 0) return {};
  return std::chrono::microseconds(played_bytes_.load(std::memory_order_relaxed) * 1'000'000 /
                                   bytes_per_second);
}

}  // namespace velmo::player
