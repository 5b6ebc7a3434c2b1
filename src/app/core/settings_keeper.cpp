/*
 * Holds the settings in the application state and passes them to write_settings once changes have
 * paused. set_setting marks the map dirty and restarts the timer, whose timeout calls
 * flush_settings; before start_settings_keeper has made the timer, a change waits for a direct
 * flush.
 */
#include "app/core/settings_keeper.h"

#include <QTimer>

#include "app/core/settings_file.h"

namespace velmo {

void open_settings(AppState& state, const std::filesystem::path& file) {
  StoredSettings stored = read_settings(file, state.diagnostics);
  state.settings.file = file;
  state.settings.values = std::move(stored.values);
  state.settings.ours = stored.ours;
  state.settings.dirty = false;
}

void start_settings_keeper(AppState& state, QObject* owner) {
  auto* timer = new QTimer(owner);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, owner, [&state] { flush_settings(state); });
  state.settings.timer = timer;
}

QVariant setting(const AppState& state, const QString& key) { return state.settings.values.value(key); }

void set_setting(AppState& state, const QString& key, const QVariant& value) {
  KeptSettings& kept = state.settings;
  // An absent key reads as an invalid QVariant, so a first valid value goes on to be inserted,
  // while repeating the value held leaves the timer alone.
  if (kept.values.value(key) == value) return;
  kept.values.insert(key, value);
  kept.dirty = true;
  // Starting a running timer begins its wait again: changes at 0 and 300 ms give one write at
  // about 800 ms.
  if (kept.timer != nullptr) kept.timer->start(kSettingsQuiet);
}

void hold_setting(AppState& state, const QString& key, const QVariant& value) {
  state.settings.values.insert(key, value);
}

void flush_settings(AppState& state) {
  KeptSettings& kept = state.settings;
  if (kept.timer != nullptr) kept.timer->stop();
  if (!kept.dirty || kept.file.empty() || !kept.ours) return;
  // Tried once per change: a file that cannot be written is one line, not
  // one line a second.
  kept.dirty = false;
  write_settings(kept.file, kept.values, state.diagnostics);
}

}  // namespace velmo
