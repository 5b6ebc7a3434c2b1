// The player's two output streams: diagnostic lines on stdout and failure
// reports on stderr. They go through a sink that the application state
// holds, so that tests can read what was written; the real sink writes each
// line whole and flushed at once, so lines from several threads never
// interleave.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo {

enum class OutputStream { diagnostics, failures };

// Takes one whole line, ending in '\n'. Called from the GUI thread and from
// playback workers: a sink must be safe to call from any thread.
using DiagnosticsSink = std::function<void(OutputStream stream, const std::string& line)>;

// stdout for diagnostics, stderr for failures.
const DiagnosticsSink& standard_streams();

// The values separated by one blank.
void diagnostic_line(const DiagnosticsSink& sink, std::initializer_list<std::string_view> values);

// "velmo-player: <what>: <why>".
void report_failure(const DiagnosticsSink& sink, std::string_view what, std::string_view why);

}  // namespace velmo
