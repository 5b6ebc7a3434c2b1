// The player's lines show the text from outside as text: a terminal never
// acts on what a title or a quoted answer holds.
#include "app/core/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

struct Written {
  OutputStream stream;
  std::string line;
};

TEST(DiagnosticsTest, ControlsAndBytesThatAreNoUtf8AreWrittenEscaped) {
  const struct {
    const char* what;
    std::string value;
    std::string shown;
  } cases[] = {
      {"a Chinese title", "晴天 周杰伦", "晴天 周杰伦"},
      {"the clipboard's command (OSC 52)", "\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {"the window title's command", "\x1b]0;pwned\x1b\\", "\\x1b]0;pwned\\x1b\\"},
      {"colours", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"a line break that starts a forged line", "x\nvelmo-player: forged\r",
       "x\\x0avelmo-player: forged\\x0d"},
      {"a tab and DEL", "a\tb\x7f", "a\\x09b\\x7f"},
      {"a C1 control written as UTF-8 (CSI, U+009B)", "\xc2\x9bm", "\\xc2\\x9bm"},
      {"a bare C1 byte", "\x9bm", "\\x9bm"},
      {"an overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
      {"a cut character before an ESC", "\xe6\x99\x1b", "\\xe6\\x99\\x1b"},
      {"the first character past the C1 controls", "\xc2\xa0", "\xc2\xa0"},
  };
  for (const auto& c : cases) {
    std::vector<Written> written;
    const DiagnosticsSink sink = [&written](OutputStream stream, const std::string& line) {
      written.push_back({stream, line});
    };
    diagnostic_line(sink, {"title", c.value});
    report_failure(sink, c.value, c.value);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].stream, OutputStream::diagnostics);
    EXPECT_EQ(written[0].line, "title " + c.shown + "\n") << c.what;
    EXPECT_EQ(written[1].stream, OutputStream::failures);
    EXPECT_EQ(written[1].line, "velmo-player: " + c.shown + ": " + c.shown + "\n") << c.what;
  }
}

}  // namespace
}  // namespace velmo
