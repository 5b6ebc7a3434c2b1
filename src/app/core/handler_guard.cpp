/*
 * Runs handlers: `guarded` turns an exception into a report and false, and `enter` settles the
 * state afterwards.
 */
#include "app/core/handler_guard.h"

#include <exception>

#include "app/core/gui_thread.h"
#include "app/core/notices.h"
#include "playback/player.h"

namespace velmo {

void enter(AppState& state, const std::function<void()>& handler) {
  handler();
  // Counted before settling, so a `changed` listener already sees the new number.
  ++state.notices.commands;
  settle(state);
}

void follow_sound(AppState& state) {
  // Held weakly, so the callback does not prolong the state's life; locked only on the GUI thread.
  player::on_sound_change([owner = std::weak_ptr(state.self)] {
    post_to_gui_thread([owner] {
      if (const std::shared_ptr<AppState*> alive = owner.lock()) settle(**alive);
    });
  });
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
