// How a handler waits for the service or a transfer without freezing the
// window: the blocking call runs on a helper thread while the GUI thread
// keeps its event loop running, so the window repaints and can be closed.
// The handler itself goes on only once the answer is there, exactly as if
// the call had been made in place.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "app/core/app_state.h"

namespace velmo {

// Runs `task` on a helper thread and returns once it has ended. Meanwhile the
// GUI thread runs a local event loop: timers, repaints and closing the window
// go on, the user's clicks, keys and drops are dropped (not queued for later),
// the busy cursor shows and `state.busy` is set, so that a handler called
// meanwhile (over D-Bus, say) does nothing. A request to quit the application
// during the wait (the window closed) ends the process at once. `task` must
// not throw and must not touch `state` or any widget.
void run_and_wait(AppState& state, std::function<void()> task);

// Returns what `work` returns, computed on a helper thread while the window
// stays alive, and rethrows here, on the GUI thread, what `work` threw.
// `work` gets copies of what it needs: never the state or a widget. The rules
// around a wait are in app/core/handler_guard.h.
template <class Work>
std::invoke_result_t<Work&> wait_for(AppState& state, Work work) {
  using Result = std::invoke_result_t<Work&>;
  // std::function needs a copyable callable: the task is shared.
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
  std::future<Result> outcome = task->get_future();
  run_and_wait(state, [task] { (*task)(); });
  return outcome.get();
}

}  // namespace velmo
