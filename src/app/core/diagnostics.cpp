#include "app/core/diagnostics.h"

#include <cstdio>
#include <mutex>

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
}  // namespace

const DiagnosticsSink& standard_streams() {
  static const DiagnosticsSink sink = write_line;
  return sink;
}

void diagnostic_line(const DiagnosticsSink& sink, std::initializer_list<std::string_view> values) {
  std::string line;
  for (std::string_view value : values) {
    if (!line.empty()) line += ' ';
    line += value;
  }
  line += '\n';
  sink(OutputStream::diagnostics, line);
}

void report_failure(const DiagnosticsSink& sink, std::string_view what, std::string_view why) {
  std::string line = "velmo-player: ";
  line += what;
  line += ": ";
  // A reason that spans lines (an answer quoted by a library) stays one line.
  for (char c : why) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  sink(OutputStream::failures, line);
}

}  // namespace velmo
