// The player's two output streams: diagnostic lines on stdout and failure
// reports on stderr. Each write is one whole line, flushed at once, so lines
// from several threads never interleave.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo {

// The values separated by one blank.
void diagnostic_line(std::initializer_list<std::string_view> values);

// "velmo-player: <what>: <why>" on stderr.
void report_failure(std::string_view what, std::string_view why);

}  // namespace velmo
