// The process around the window: its standard descriptors, the signals that
// end it, and how it ends.
#pragma once

namespace velmo {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed. A window
// system connection (or any file) would otherwise take descriptor 1, and the
// diagnostic lines would go into it. On Windows: NUL for a missing standard
// handle.
void open_standard_descriptors();

// A write to a reader that went away fails with EPIPE instead of killing
// the player. SDL installs no signal handlers of its own.
void settle_signal_dispositions();

// From here on SIGTERM, SIGINT and SIGHUP (on Windows: the console's
// control events, Ctrl+C to shutdown) end the player within moments in
// any state, even while the GUI thread waits for a transfer: a thread of its
// own waits for them, removes the partial files of unfinished transfers and
// ends the process the way the signal would have. Call before any other
// thread starts: the signals are blocked in every thread but that one.
void end_on_termination_signals();

// The one way the running player ends: at once with `status`, whatever its
// threads do. Output is flushed and the partial files of unfinished transfers
// are removed, without running destructors: playback workers and threads
// that handlers wait on may still be downloading, and are abandoned with the
// process rather than torn down under their feet.
[[noreturn]] void end_process(int status);

}  // namespace velmo
