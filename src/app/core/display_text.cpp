/*
 * Cleans text in one pass over its UTF-16 units, so the result is never longer than the decoded
 * input.
 */
#include "app/core/display_text.h"

namespace velmo {

namespace {
bool is_bidirectional_control(char16_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_control(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
}  // namespace

QString display_text(const std::string& text) {
  const QString decoded = QString::fromStdString(text);
  QString shown;
  shown.reserve(decoded.size());
  for (const QChar c : decoded) {
    const char16_t unit = c.unicode();
    // Testing single units is enough: surrogate halves (0xD800 to 0xDFFF) match neither test, so
    // pairs pass whole.
    if (is_bidirectional_control(unit)) continue;
    shown += is_control(unit) ? QChar(u' ') : c;
  }
  return shown;
}

}  // namespace velmo
