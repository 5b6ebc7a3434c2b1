#include "app/core/diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "support/utf8.h"

#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

namespace velmo {

namespace {
std::mutex output_mutex;  // one line at a time on either stream

void write_line(OutputStream stream, const std::string& line) {
  std::FILE* file = stream == OutputStream::diagnostics ? stdout : stderr;
  std::lock_guard lock(output_mutex);
  if (std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0) return;
    // The reader went away (EPIPE) or the stream is full: this line is
    // dropped, not kept to be written before the next one.
#ifdef __GLIBC__
  __fpurge(file);
#endif
  std::clearerr(file);
}

// C0 controls, DEL and C1 controls: what a terminal acts on rather than shows.
bool control_character(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Appends `text` with each byte of a control character, and each byte that
// is not well-formed UTF-8, written as "\xNN".
void append_shown(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = utf8_character_at(text, i);
    const std::size_t length = character.length == 0 ? 1 : character.length;
    if (character.length != 0 && !control_character(character.code_point)) {
      line.append(text.substr(i, length));
    } else {
      for (std::size_t j = i; j < i + length; ++j) {
        const auto byte = static_cast<unsigned char>(text[j]);
        line += "\\x";
        line += kHex[byte >> 4];
        line += kHex[byte & 0xF];
      }
    }
    i += length;
  }
}

}  // namespace

const DiagnosticsSink& standard_streams() {
  static const DiagnosticsSink sink = write_line;
  return sink;
}

void diagnostic_line(const DiagnosticsSink& sink, std::initializer_list<std::string_view> values) {
  std::string line;
  for (std::string_view value : values) {
    if (!line.empty()) line += ' ';
    append_shown(line, value);
  }
  line += '\n';
  sink(OutputStream::diagnostics, line);
}

void report_failure(const DiagnosticsSink& sink, std::string_view what, std::string_view why) {
  std::string line = "velmo-player: ";
  append_shown(line, what);
  line += ": ";
  append_shown(line, why);
  line += '\n';
  sink(OutputStream::failures, line);
}

}  // namespace velmo
