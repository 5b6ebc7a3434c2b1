/*
 * Funnels commands and sound changes into the same settle step, and turns a handler's exception
 * into one diagnostic line.
 */
#include "app/core/handler_guard.h"

#include <exception>

#include "app/core/gui_thread.h"
#include "app/core/notices.h"
#include "playback/player.h"

namespace velmo {

void enter(AppState& state, const std::function<void()>& handler) {
  handler();
  // Counted before settling, so that a `changed` listener comparing counts sees a command; a sound
  // change settles without raising it.
  ++state.notices.commands;
  settle(state);
}

void follow_sound(AppState& state) {
  player::on_sound_change([link = link_to(state)] { post_to_state(link, settle); });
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
