// Any bytes as a lyrics answer and as an LRC file: LRC text or a
// std::runtime_error from the answer; from the LRC reader, lines in the
// order of their times, never before 0, and line_at agreeing with them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "service/lrc.h"
#include "service/lyrics_answer.h"

namespace {

void check_lines(const std::string& lrc) {
  const velmo::Lyrics lyrics = velmo::parse_lrc(lrc);
  if (lyrics.too_large && !lyrics.lines.empty()) std::abort();
  const auto& lines = lyrics.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].time.count() < 0) std::abort();
    if (i > 0 && lines[i].time < lines[i - 1].time) std::abort();
    if (velmo::line_at(lines, lines[i].time) < static_cast<int>(i)) std::abort();
  }
  if (!lines.empty() && lines[0].time.count() > 0 &&
      velmo::line_at(lines, lines[0].time - std::chrono::milliseconds(1)) != -1) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check_lines(input);
  try {
    check_lines(velmo::lrc_from_lyrics_answer(input));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
