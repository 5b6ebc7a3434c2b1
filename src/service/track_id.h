// A track's id as the service gives it: a JSON number or a text. The look-up
// sends it back in its text form, a number as its decimal digits.
#pragma once

#include <string>

namespace velmo {

struct TrackId {
  enum class Kind { absent, number, text };

  Kind kind = Kind::absent;  // absent: missing, or neither a number nor a text
  std::string text;          // the text form; "" when absent

  static TrackId number(std::string digits) { return {Kind::number, std::move(digits)}; }
  static TrackId from_text(std::string text) { return {Kind::text, std::move(text)}; }
  bool is_number() const { return kind == Kind::number; }
  bool present() const { return kind != Kind::absent; }
  bool operator==(const TrackId&) const = default;
};

}  // namespace velmo
