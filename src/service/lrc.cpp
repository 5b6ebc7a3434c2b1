#include "service/lrc.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "service/html_entities.h"

namespace velmo {

namespace {

using std::chrono::milliseconds;

std::optional<long long> whole_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// "mm:ss", "mm:ss.f…" or "mm:ss:xx"; the part after the seconds is a
// fraction of a second: ".5" is 500 ms, ".05" 50 ms, ":05" 50 ms.
std::optional<milliseconds> time_tag(std::string_view tag) {
  const std::size_t colon = tag.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto minutes = whole_number(tag.substr(0, colon));
  std::string_view rest = tag.substr(colon + 1);
  const std::size_t separator = rest.find_first_of(".:");
  const auto seconds = whole_number(rest.substr(0, separator));
  if (!minutes || !seconds || *seconds >= 60) return std::nullopt;
  long long fraction_ms = 0;
  if (separator != std::string_view::npos) {
    const std::string_view fraction = rest.substr(separator + 1);
    if (fraction.empty() || fraction.size() > 3) return std::nullopt;
    // Scaled to milliseconds by its number of digits: "5" 500, "05" 50, "005" 5.
    std::string padded(fraction);
    padded.resize(3, '0');
    const auto thousandths = whole_number(padded);
    if (!thousandths) return std::nullopt;
    fraction_ms = *thousandths;
  }
  return milliseconds((*minutes * 60 + *seconds) * 1000 + fraction_ms);
}

std::optional<long long> offset_tag(std::string_view tag) {
  constexpr std::string_view kOffset = "offset:";
  if (!tag.starts_with(kOffset)) return std::nullopt;
  std::string_view value = tag.substr(kOffset.size());
  const bool negative = value.starts_with('-');
  if (negative || value.starts_with('+')) value.remove_prefix(1);
  const auto amount = whole_number(value);
  if (!amount) return std::nullopt;
  return negative ? -*amount : *amount;
}

struct TimedText {
  milliseconds time;
  std::string text;
};

}  // namespace

std::vector<LyricLine> parse_lrc(std::string_view lrc) {
  std::vector<TimedText> timed;
  long long offset_ms = 0;
  while (!lrc.empty()) {
    const std::size_t end = lrc.find('\n');
    std::string_view line = lrc.substr(0, end);
    lrc = end == std::string_view::npos ? std::string_view() : lrc.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    std::vector<milliseconds> times;
    while (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) break;
      const std::string_view tag = line.substr(1, close - 1);
      if (const auto time = time_tag(tag)) {
        times.push_back(*time);
      } else if (const auto offset = offset_tag(tag)) {
        offset_ms = *offset;
      } else {
        break;  // a metadata tag, or text that starts with a bracket
      }
      line.remove_prefix(close + 1);
    }
    if (times.empty()) continue;
    const std::string text = decode_html_entities(line);
    for (const milliseconds time : times) timed.push_back({time, text});
  }

  std::stable_sort(timed.begin(), timed.end(),
                   [](const TimedText& a, const TimedText& b) { return a.time < b.time; });
  std::vector<LyricLine> lines;
  for (TimedText& line : timed) {
    const milliseconds shown = std::max(milliseconds(0), line.time - milliseconds(offset_ms));
    // A second line at the same time is the translation of the first.
    if (!lines.empty() && lines.back().time == shown && lines.back().translation.empty() &&
        !line.text.empty() && !lines.back().text.empty()) {
      lines.back().translation = std::move(line.text);
      continue;
    }
    lines.push_back({shown, std::move(line.text), {}});
  }
  return lines;
}

int line_at(const std::vector<LyricLine>& lines, std::chrono::milliseconds position) {
  const auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                      [](milliseconds at, const LyricLine& line) { return at < line.time; });
  return static_cast<int>(after - lines.begin()) - 1;
}

std::string lrc_line(std::chrono::milliseconds time, std::string_view text) {
  const long long ms = std::max<long long>(0, time.count());
  char tag[32];
  std::snprintf(tag, sizeof tag, "[%02lld:%02lld.%03lld]", ms / 60000, ms / 1000 % 60, ms % 1000);
  return tag + std::string(text);
}

}  // namespace velmo
