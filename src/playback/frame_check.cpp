/*
 * Feeds bytes to a libmpg123 handle and counts the frames that follow each other without a gap and
 * share layer, sampling rate and mono or not; four such frames make an MP3. A feed hands over one
 * block and walks the frames in it, and the run is kept in members, so that it may span blocks.
 * Once they agree the answer stays true and further bytes are ignored until a restart. The file
 * functions run one check over a file in 16 KiB blocks and stop at the first agreement.
 */
#include "playback/frame_check.h"
#include "playback/mp3_file_check.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "playback/mpg123_api.h"
#include "support/files.h"
#include "support/paths.h"

namespace velmo::player {

namespace {

// One false frame header is not rare in other data, several agreeing ones in
// a row are; a real track has hundreds.
constexpr int kAgreeingFrames = 4;

std::runtime_error no_mp3() { return std::runtime_error("no MP3 frame in it"); }

}  // namespace

FrameCheck::FrameCheck() : mpg123_(mpg123_api()) {
  int error = MPG123_OK;
  handle_ = mpg123_.new_handle(nullptr, &error);
  if (handle_ == nullptr) throw std::runtime_error("cannot create an MP3 decoder");
  const bool ready = mpg123_.param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
                     mpg123_.param(handle_, MPG123_RESYNC_LIMIT, kResyncLimitBytes, 0) == MPG123_OK &&
                     mpg123_.open_feed(handle_) == MPG123_OK;
  if (!ready) {
    // The text is copied while the handle it is asked of still exists, and the handle is deleted
    // here because the destructor does not run when a constructor throws.
    const std::string why = mpg123_.strerror(handle_);
    mpg123_.delete_handle(handle_);
    throw std::runtime_error("cannot set up the MP3 decoder: " + why);
  }
}

FrameCheck::~FrameCheck() { mpg123_.delete_handle(handle_); }

void FrameCheck::restart() {
  if (mpg123_.open_feed(handle_) != MPG123_OK) throw std::runtime_error(mpg123_.strerror(handle_));
  agreeing_ = 0;
  next_at_ = -1;
  run_at_ = 0;
  agreed_ = false;
}

bool FrameCheck::feed(const std::uint8_t* bytes, std::size_t size) {
  if (agreed_) return true;
  if (size > 0 && mpg123_.feed(handle_, bytes, size) != MPG123_OK) throw no_mp3();
  agreed_ = read_frames();
  return agreed_;
}

bool FrameCheck::read_frames() {
  for (;;) {
    const int result = mpg123_.next_frame(handle_);
    if (result == MPG123_NEED_MORE) return false;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) throw no_mp3();
    mpg123_frameinfo info{};
    if (mpg123_.info(handle_, &info) != MPG123_OK) throw no_mp3();
    const bool mono = info.mode == MPG123_M_MONO;
    // A frame found past skipped bytes starts a new run.
    const long at = static_cast<long>(mpg123_.frame_position(handle_));
    const bool follows = at == next_at_;
    next_at_ = at + info.framesize;
    // Bitrate is not compared, so a track of variable rate passes. With 417-byte frames from 0 on,
    // those at 417, 834 and 1251 bring the count to 4; one at 900 instead of 834 sets it back to
    // 1.
    if (agreeing_ > 0 && follows && info.layer == layer_ && info.rate == rate_ && mono == mono_) {
      ++agreeing_;
    } else {
      agreeing_ = 1;
      run_at_ = at;
      run_bitrate_ = info.bitrate;
      layer_ = info.layer;
      rate_ = info.rate;
      mono_ = mono;
    }
    if (agreeing_ >= kAgreeingFrames) return true;
  }
}

int mp3_file_bitrate(const std::filesystem::path& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(open_file(file, "rb"), std::fclose);
  if (in == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot read " + utf8_from_path(file));
  FrameCheck check;
  std::array<std::uint8_t, 16 * 1024> buffer{};
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    total += got;
    // A short last block is fed before the loop ends, so a file smaller than the buffer is checked
    // too.
    if (check.feed(buffer.data(), got)) return check.first_frame_bitrate();
    if (got < buffer.size()) break;
  }
  if (std::ferror(in.get())) throw std::runtime_error("cannot read " + utf8_from_path(file));
  if (total == 0) throw std::runtime_error("the body is empty");
  throw no_mp3();
}

void check_mp3_file(const std::filesystem::path& file) { mp3_file_bitrate(file); }

}  // namespace velmo::player
