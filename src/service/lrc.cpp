#include "service/lrc.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "net/http.h"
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

// An offset line: "[offset:+500]" and nothing else.
std::optional<long long> offset_line(std::string_view line) {
  constexpr std::string_view kOffset = "[offset:";
  while (line.ends_with(' ') || line.ends_with('\t')) line.remove_suffix(1);
  if (!line.starts_with(kOffset) || !line.ends_with(']')) return std::nullopt;
  std::string_view value = line.substr(kOffset.size(), line.size() - kOffset.size() - 1);
  const bool negative = value.starts_with('-');
  if (negative || value.starts_with('+')) value.remove_prefix(1);
  const auto amount = whole_number(value);
  if (!amount) return std::nullopt;
  return negative ? -*amount : *amount;
}

// A time tag is at most some 20 characters ("[999999999:59.999]"): a
// bracket that does not close within this many starts text, and a long line
// is not searched to its end for a ']'.
constexpr std::size_t kLongestTimeTag = 24;

// A line's time tag at the start of `line`: its time, with `line` moved past it.
std::optional<milliseconds> take_time_tag(std::string_view& line) {
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t close = line.substr(0, kLongestTimeTag).find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const auto time = time_tag(line.substr(1, close - 1));
  if (time) line.remove_prefix(close + 1);
  return time;
}

// An offset larger than this either way is no offset: it would move every
// line to the start or past the end of any song.
constexpr long long kLargestOffsetMs = 3'600'000;

Lyrics over_limit(std::string what) {
  Lyrics lyrics;
  lyrics.too_large = true;
  lyrics.over_limit = std::move(what);
  return lyrics;
}

// A line's time and the index of its words among the distinct texts.
struct TimedText {
  milliseconds time;
  std::size_t text;
};

// Each distinct text once, however many lines show it.
class DistinctTexts {
 public:
  std::size_t index_of(std::string text) {
    const auto found = index_.find(text);
    if (found != index_.end()) return found->second;
    texts_.push_back(std::make_shared<const std::string>(std::move(text)));
    // The key views the shared copy, which stays where it is.
    index_.emplace(*texts_.back(), texts_.size() - 1);
    return texts_.size() - 1;
  }
  const std::shared_ptr<const std::string>& at(std::size_t index) const { return texts_[index]; }

 private:
  std::vector<std::shared_ptr<const std::string>> texts_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace

LyricLine::LyricLine(milliseconds time, std::shared_ptr<const std::string> text,
                     std::shared_ptr<const std::string> translation)
    : time(time), text_(std::move(text)), translation_(std::move(translation)) {}

const std::string& LyricLine::translation() const {
  static const std::string kNone;
  return translation_ ? *translation_ : kNone;
}

std::size_t lrc_max_bytes() { return net::service_request_limits().max_body_bytes; }

Lyrics parse_lrc(std::string_view lrc, const LrcLimits& limits) {
  if (lrc.size() > limits.max_bytes)
    return over_limit("more than " + std::to_string(limits.max_bytes) + " bytes in all");
  DistinctTexts texts;
  std::vector<TimedText> timed;
  std::vector<milliseconds> times;
  long long offset_ms = 0;
  while (!lrc.empty()) {
    const std::size_t end = lrc.find('\n');
    std::string_view line = lrc.substr(0, end);
    lrc = end == std::string_view::npos ? std::string_view() : lrc.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (const auto offset = offset_line(line)) {
      if (*offset >= -kLargestOffsetMs && *offset <= kLargestOffsetMs) offset_ms = *offset;
      continue;
    }
    times.clear();
    while (const auto time = take_time_tag(line)) {
      if (times.size() == limits.max_tags_per_line) {
        return over_limit("more than " + std::to_string(limits.max_tags_per_line) + " time tags on a line");
      }
      times.push_back(*time);
    }
    if (times.empty()) continue;  // a metadata tag, or a line without a time
    if (line.size() > limits.max_text_bytes) {
      return over_limit("more than " + std::to_string(limits.max_text_bytes) + " bytes of text on a line");
    }
    if (timed.size() + times.size() > limits.max_lines) {
      return over_limit("more than " + std::to_string(limits.max_lines) + " lines");
    }
    const std::size_t text = texts.index_of(decode_html_entities(line));
    for (const milliseconds time : times) timed.push_back({time, text});
  }

  std::stable_sort(timed.begin(), timed.end(),
                   [](const TimedText& a, const TimedText& b) { return a.time < b.time; });
  // A second line at the same time is the translation of the first.
  struct Shown {
    milliseconds time;
    std::size_t text;
    std::optional<std::size_t> translation;
  };
  std::vector<Shown> shown;
  shown.reserve(timed.size());
  for (const TimedText& line : timed) {
    const milliseconds time = std::max(milliseconds(0), line.time - milliseconds(offset_ms));
    if (!shown.empty() && shown.back().time == time && !shown.back().translation &&
        !texts.at(line.text)->empty() && !texts.at(shown.back().text)->empty()) {
      shown.back().translation = line.text;
      continue;
    }
    shown.push_back({time, line.text, std::nullopt});
  }
  Lyrics lyrics;
  lyrics.lines.reserve(shown.size());
  for (const Shown& line : shown) {
    lyrics.lines.emplace_back(line.time, texts.at(line.text),
                              line.translation ? texts.at(*line.translation) : nullptr);
  }
  return lyrics;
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
  std::string line = tag;
  // A '[' right after the tag would be read as the start of another tag.
  if (text.starts_with('[')) {
    line += "&#91;";
    text.remove_prefix(1);
  }
  line.reserve(line.size() + text.size());
  // One line stays one line: a line break would start a line of its own.
  for (const char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  return line;
}

std::string lrc_for_listeners(std::string_view lrc) {
  std::string out;
  out.reserve(lrc.size());
  while (!lrc.empty()) {
    const std::size_t end = lrc.find('\n');
    std::string_view line = lrc.substr(0, end);
    lrc = end == std::string_view::npos ? std::string_view() : lrc.substr(end + 1);
    const std::string_view whole = line;
    bool timed = false;
    while (take_time_tag(line)) timed = true;
    if (!timed) {
      out += whole;
    } else {
      out += whole.substr(0, whole.size() - line.size());
      std::string text = decode_html_entities(line);
      for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';  // a decoded line break would start a line of its own
      }
      if (text.starts_with('[')) text.replace(0, 1, "&#91;");
      out += text;
    }
    if (end != std::string_view::npos) out += '\n';
  }
  return out;
}

}  // namespace velmo
