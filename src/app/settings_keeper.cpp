/*
 * Puts off writing the settings by means of one timer, whose active state is the only record that
 * a write is still due.
 */
#include "app/settings_keeper.h"

#include <QTimer>

#include "app/listener_settings.h"

namespace velmo {

void keep_settings_soon(AppState& state) {
  if (state.settings_path.empty() || state.widgets.settings_timer == nullptr) return;
  // Starting a running timer restarts it: changes 300 ms apart keep pushing the write back.
  state.widgets.settings_timer->start(kSettingsQuiet);
}

void keep_pending_settings(AppState& state) {
  QTimer* timer = state.widgets.settings_timer;
  if (timer == nullptr || !timer->isActive()) return;
  timer->stop();
  keep_settings(state);
}

void keep_settings(AppState& state) {
  if (state.settings_path.empty()) return;
  write_settings(state.settings_path, state.listener, state.diagnostics);
}

}  // namespace velmo
