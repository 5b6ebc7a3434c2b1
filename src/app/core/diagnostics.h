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

// Every line shows what it was given as text, never as a terminal's
// command: the service's titles and the answers quoted in failures come from
// outside, and a terminal acts on control characters (ESC ]52 writes the
// clipboard, ESC ]0 the window's title, a line break starts a line that looks
// like one of the player's own). Each byte of a C0 control, DEL or a C1
// control, and each byte that is not well-formed UTF-8 (which a terminal may
// read as a C1 control), is written as "\xNN"; other text, Chinese titles
// among it, stays as it is.

// The values separated by one blank.
void diagnostic_line(const DiagnosticsSink& sink, std::initializer_list<std::string_view> values);

// "velmo-player: <what>: <why>".
void report_failure(const DiagnosticsSink& sink, std::string_view what, std::string_view why);

}  // namespace velmo
