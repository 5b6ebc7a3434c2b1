#include "app/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace velmo {

namespace {
std::mutex output_mutex;

void write_line(std::FILE* stream, const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}
}  // namespace

void diagnostic_line(std::initializer_list<std::string_view> values) {
  std::string line;
  for (std::string_view value : values) {
    if (!line.empty()) line += ' ';
    line += value;
  }
  line += '\n';
  write_line(stdout, line);
}

void report_failure(std::string_view what, std::string_view why) {
  std::string line = "velmo-player: ";
  line += what;
  line += ": ";
  // A reason that spans lines (an answer quoted by a library) stays one line.
  for (char c : why) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  write_line(stderr, line);
}

}  // namespace velmo
