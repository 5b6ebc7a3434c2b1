// Any bytes as LRC text under small limits, so that every limit is reached:
// past one there are no lines and the limit is named; within them the lines
// are those read under the full limits. And any text written as a line with
// lrc_line reads back as that one line, at its time, with its text.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/html_entities.h"
#include "service/lrc.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool same_lines(const velmo::Lyrics& a, const velmo::Lyrics& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    if (a.lines[i].time != b.lines[i].time || a.lines[i].text() != b.lines[i].text() ||
        a.lines[i].translation() != b.lines[i].translation()) {
      return false;
    }
  }
  return true;
}

void check_limits(const std::string& lrc, const velmo::LrcLimits& limits) {
  const velmo::Lyrics lyrics = velmo::parse_lrc(lrc, limits);
  if (lrc.size() > limits.max_bytes) require(lyrics.too_large);
  if (lyrics.too_large) {
    require(lyrics.lines.empty() && !lyrics.over_limit.empty());
    return;
  }
  require(lyrics.lines.size() <= limits.max_lines);
  require(same_lines(lyrics, velmo::parse_lrc(lrc)));
}

void check_written_line(std::chrono::milliseconds time, const std::string& text) {
  const std::string line = velmo::lrc_line(time, text);
  const velmo::Lyrics lyrics = velmo::parse_lrc(line + "\n");
  if (line.size() - (line.find(']') + 1) > velmo::LrcLimits().max_text_bytes) {
    require(lyrics.too_large && lyrics.lines.empty());
    return;
  }
  std::string one_line = text;
  for (char& c : one_line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  require(!lyrics.too_large && lyrics.lines.size() == 1);
  require(lyrics.lines[0].time == time);
  require(lyrics.lines[0].text() == velmo::decode_html_entities(one_line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  velmo::LrcLimits limits;
  limits.max_bytes = provider.ConsumeIntegralInRange<std::size_t>(0, 4096);
  limits.max_lines = provider.ConsumeIntegralInRange<std::size_t>(0, 64);
  limits.max_tags_per_line = provider.ConsumeIntegralInRange<std::size_t>(0, 8);
  limits.max_text_bytes = provider.ConsumeIntegralInRange<std::size_t>(0, 256);
  const std::chrono::milliseconds time(provider.ConsumeIntegralInRange<long long>(0, 24LL * 3600 * 1000));
  const std::string text = provider.ConsumeRandomLengthString();
  check_written_line(time, text);
  check_limits(provider.ConsumeRemainingBytesAsString(), limits);
  return 0;
}
