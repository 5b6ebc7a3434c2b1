// Titles and artists as the window shows them. A title from the service can
// hold a bidirectional override (U+202E) that would reverse the rest of the
// player's own row text, or a newline that would make a row two lines tall.
#pragma once

#include <QString>
#include <string>

namespace velmo {

// `text` (UTF-8) without the bidirectional controls (U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069), and with every other control character as
// a blank. Text without them comes out as it went in.
QString display_text(const std::string& text);

}  // namespace velmo
