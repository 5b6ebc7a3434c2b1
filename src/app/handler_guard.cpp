/*
 * Runs handlers and settles the state around them: enter follows a handler with the end-of-track
 * step, the position and the change callback, while guarded turns an exception from its body into
 * a report and a false result.
 */
#include "app/handler_guard.h"

#include <exception>

#include "app/play_order.h"
#include "app/position.h"

namespace velmo {

void enter(AppState& state, const std::function<void()>& handler) {
  // Nothing is caught here: an exception from the handler skips the steps below.
  handler();
  go_on_at_end(state);
  follow_position(state);
  if (state.on_change) state.on_change();
}

bool guarded(AppState& state, std::string_view what, const std::function<void()>& body) {
  if (state.busy) return false;
  const DiagnosticsSink& sink = state.diagnostics;
  try {
    body();
    return true;
  } catch (const std::exception& failure) {
    report_failure(sink, what, failure.what());
  } catch (...) {
    report_failure(sink, what, "unknown failure");
  }
  return false;
}

}  // namespace velmo
