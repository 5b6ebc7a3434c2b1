#include "service/js_object_quotes.h"

namespace velmo {

namespace {

// A single quote closes its text only where a key or a value may end.
bool closes_text(std::string_view text, std::size_t quote) {
  const std::size_t next = text.find_first_not_of(" \t\r\n", quote + 1);
  return next == std::string_view::npos || text[next] == ':' || text[next] == ',' || text[next] == '}' ||
         text[next] == ']';
}

}  // namespace

std::string double_quoted_js_object(std::string_view text) {
  enum class Place { outside, double_quoted, single_quoted };
  Place place = Place::outside;
  std::string json;
  json.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (place == Place::outside) {
      if (c == '"') place = Place::double_quoted;
      if (c == '\'') place = Place::single_quoted;
      json += c == '\'' ? '"' : c;
    } else if (c == '\\' && i + 1 < text.size()) {
      // JSON has no \' escape: the apostrophe stands for itself.
      if (text[i + 1] != '\'') json += c;
      json += text[++i];
    } else if (place == Place::double_quoted) {
      if (c == '"') place = Place::outside;
      json += c;
    } else if (c == '"') {
      json += "\\\"";
    } else if (c == '\'' && closes_text(text, i)) {
      place = Place::outside;
      json += '"';
    } else {
      json += c;
    }
  }
  return json;
}

}  // namespace velmo
