/*
 * Holds the settings in memory and carries them to and from the file. Opening fills `values`,
 * which reads answer from; a kept value goes there and into `changed`, which is what a flush
 * merges into the file. Each kept value also restarts a one-shot timer whose timeout flushes.
 */
#include "app/core/settings_keeper.h"

#include <QTimer>

#include "app/core/settings_file.h"

namespace velmo {

void open_settings(AppState& state, const std::filesystem::path& file) {
  remove_settings_leftovers(file);
  StoredSettings stored = read_settings(file, state.diagnostics);
  state.settings.file = file;
  state.settings.values = std::move(stored.values);
  state.settings.changed.clear();
  state.settings.ours = stored.ours;
  state.settings.dirty = false;
}

void start_settings_keeper(AppState& state, QObject* owner) {
  auto* timer = new QTimer(owner);
  timer->setSingleShot(true);
  // Takes the state by reference, so the state must outlive `owner`, which owns the timer.
  QObject::connect(timer, &QTimer::timeout, owner, [&state] { flush_settings(state); });
  state.settings.timer = timer;
}

QVariant kept_setting(const AppState& state, const QString& key) { return state.settings.values.value(key); }

void mend_setting(AppState& state, const QString& key, const QVariant& fallback) {
  tell_defaults(state.diagnostics, state.settings.file, "a value out of its range: " + key.toStdString());
  // With the fallback in `values`, the next take finds a good value and tells nothing again.
  // `dirty` stays as it was.
  state.settings.values.insert(key, fallback);
  state.settings.changed.insert(key, fallback);
}

void keep_setting_value(AppState& state, const QString& key, const QVariant& value) {
  KeptSettings& kept = state.settings;
  kept.values.insert(key, value);
  kept.changed.insert(key, value);
  kept.dirty = true;
  // Starting a running timer begins its wait anew: changes at 0, 300 and 600 ms give one write at
  // about 1100 ms.
  if (kept.timer != nullptr) kept.timer->start(kSettingsQuiet);
}

void flush_settings(AppState& state) {
  KeptSettings& kept = state.settings;
  if (kept.timer != nullptr) kept.timer->stop();
  if (!kept.dirty || kept.file.empty() || !kept.ours) return;
  // Tried once per change: a file that cannot be written is one line, not
  // one line a second. What was not written is tried with the next change.
  kept.dirty = false;
  if (write_settings(kept.file, kept.changed, state.diagnostics)) kept.changed.clear();
}

}  // namespace velmo
