/*
 * Keeps the steps in state.notices and runs them in order before the flush, so that a setting
 * changed by a step is part of that write.
 */
#include "app/core/way_out.h"

#include "app/core/settings_keeper.h"

namespace velmo {

void on_way_out(AppState& state, std::function<void()> step) {
  state.notices.way_out.push_back(std::move(step));
}

void take_way_out(AppState& state) {
  if (state.notices.way_out_taken) return;
  // Set before the steps run: a step that leads back here returns at once.
  state.notices.way_out_taken = true;
  for (const auto& step : state.notices.way_out) step();
  flush_settings(state);
}

}  // namespace velmo
