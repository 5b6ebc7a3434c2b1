/*
 * Parses a Content-Range value by eating it from the front: the helpers shorten the view only when
 * they match, so the parser stops at the first piece that does not fit. The verdict checks the
 * status, the parsed range, its start, its total and the validator in that order, and the first
 * check to fail supplies the reason. Nothing is kept between calls.
 */
#include "net/range_answer.h"

#include <charconv>

namespace velmo::net {

namespace {

// Reads the decimal number at the front of `text` and drops it.
std::optional<std::size_t> take_number(std::string_view& text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A sign, a blank or a number too large for size_t fails here, and `text` is then left as it
  // was.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A character that is not blank exists by now, so the search from the end cannot fail.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
  value = trimmed(value);
  if (!take(value, "bytes ")) return std::nullopt;
  while (take(value, " ")) {
  }
  ContentRange range;
  const std::optional<std::size_t> first = take_number(value);
  if (!first || !take(value, "-")) return std::nullopt;
  const std::optional<std::size_t> last = take_number(value);
  if (!last || !take(value, "/")) return std::nullopt;
  range.first = *first;
  range.last = *last;
  // An unknown total leaves `range.total` empty, which skips the check against it below.
  if (!take(value, "*")) {
    range.total = take_number(value);
    if (!range.total) return std::nullopt;
  }
  // Leftover text fails the whole value: "bytes 0-9/50, 20-29/50" stops at the comma.
  if (!value.empty() || range.last < range.first) return std::nullopt;
  // `last` is inclusive, so a total of 200 allows 199 at most.
  if (range.total && range.last >= *range.total) return std::nullopt;
  return range;
}

std::string range_validator(std::string_view etag, std::string_view last_modified) {
  etag = trimmed(etag);
  if (!etag.empty() && !etag.starts_with("W/")) return std::string(etag);
  return std::string(trimmed(last_modified));
}

namespace {

// Whether `served` names the version `validator` does: the first answer's
// validator is its strong ETag or else its Last-Modified, and an answer of
// the same version carries the same one.
bool same_version(const Validators& served, std::string_view validator) {
  // The validator does not say which header it came from, so both are compared, as exact text.
  return trimmed(served.etag) == validator || trimmed(served.last_modified) == validator;
}

std::string shown_validator(const Validators& served) {
  if (!trimmed(served.etag).empty()) return "ETag " + std::string(trimmed(served.etag));
  if (!trimmed(served.last_modified).empty())
    return "Last-Modified " + std::string(trimmed(served.last_modified));
  return "no validator";
}

}  // namespace

RangeVerdict read_range_answer(long status, const std::optional<std::string>& content_range,
                               const Validators& served, std::size_t from, const WholeFile& whole) {
  const auto refused = [](std::string why) { return RangeVerdict{false, std::move(why), 0}; };
  if (status != 206) return refused("answered " + std::to_string(status) + ", not 206");
  if (!content_range) return refused("a 206 without a Content-Range");
  const std::optional<ContentRange> range = parse_content_range(*content_range);
  if (!range) return refused("a Content-Range that names no range: " + std::string(trimmed(*content_range)));
  if (range->first != from) {
    return refused("the range starts at byte " + std::to_string(range->first) + ", not " +
                   std::to_string(from));
  }
  // An empty total compares unequal to any number, so "*" is refused once a length is known.
  if (whole.length != 0 && range->total != whole.length) {
    return refused("the file is " + (range->total ? std::to_string(*range->total) : std::string("*")) +
                   " bytes now, not " + std::to_string(whole.length));
  }
  // An answer that carries neither header is refused here too, as an empty string never equals
  // this validator.
  if (!whole.validator.empty() && !same_version(served, whole.validator)) {
    return refused("another version of the file: " + shown_validator(served) + ", not " + whole.validator);
  }
  // From byte 100, "bytes 100-199/200" gives an end of 200.
  return RangeVerdict{true, {}, range->last + 1};
}

}  // namespace velmo::net
