// The one way the running player ends: at once, whatever its threads do.
#pragma once

namespace velmo {

// Flushes stdout and stderr and ends the process with `status`, without
// running destructors: playback workers and threads that handlers wait on
// may still be downloading, and are abandoned with the process rather than
// torn down under their feet.
[[noreturn]] void end_process(int status);

}  // namespace velmo
