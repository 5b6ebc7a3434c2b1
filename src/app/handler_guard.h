// The edge of every handler: a failure ends the handler, is reported on
// stderr and leaves the event loop running. What the handler did before the
// failure stays done.
#pragma once

#include <functional>
#include <string_view>

#include "app/app_state.h"

namespace velmo {

// Runs `body`; a failure is reported as "velmo-player: <what>: <why>".
// Returns whether `body` completed. While another handler waits for an
// answer (state.busy), `body` does not run at all and nothing is reported:
// the user's clicks are dropped during a wait anyway, and this catches calls
// that come another way, such as over D-Bus.
bool guarded(AppState& state, std::string_view what, const std::function<void()>& body);

}  // namespace velmo
