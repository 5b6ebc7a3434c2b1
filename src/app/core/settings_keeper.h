// The one keeper of what the listener set (the volume, the play order, where
// the lyrics window stands): each room declares its settings beside its code
// (app/core/setting.h), takes them here as it is built and keeps them when
// the listener changes them. The keeper writes a moment after the last
// change, so that dragging a bar writes once, and on every way out whatever
// is still to be written (app/core/way_out.h). It writes only what this
// player changed, into the file as it is then: another player with the same
// home folder keeps what it set.
#pragma once

#include <QString>
#include <QVariant>
#include <chrono>
#include <filesystem>

#include "app/core/app_state.h"
#include "app/core/setting.h"

class QObject;

namespace velmo {

// How long the settings stay unchanged before they are written.
inline constexpr std::chrono::milliseconds kSettingsQuiet{500};

// Reads `file` (app/core/settings_file.h) into the state, after clearing
// away what writes that a kill cut short left beside it: at start-up,
// before the rooms take their settings.
void open_settings(AppState& state, const std::filesystem::path& file);

// Makes the keeper's timer, owned by `owner`: once, as the window is built.
void start_settings_keeper(AppState& state, QObject* owner);

// A room goes through take_setting and keep_setting below, with its
// declaration; these three untyped steps are what they are made of.

// What the file keeps under `key`; an invalid QVariant when it keeps nothing.
QVariant kept_setting(const AppState& state, const QString& key);

// Tells that the value under `key` is spoilt and gives way to `fallback`,
// which is written with the next change, not on its own.
void mend_setting(AppState& state, const QString& key, const QVariant& fallback);

// Keeps `value` under `key`; a change is written kSettingsQuiet after the
// last one. Nothing is written while no file is set.
void keep_setting_value(AppState& state, const QString& key, const QVariant& value);

// The value the listener set, or the setting's own when none is kept; a
// spoilt value gives the setting's own and one line naming it.
template <typename T>
T take_setting(AppState& state, const Setting<T>& setting) {
  const QVariant kept = kept_setting(state, setting.key);
  if (!kept.isValid()) return setting.fallback;
  if (std::optional<T> value = kept_value(setting, kept)) return *value;
  mend_setting(state, setting.key, QVariant::fromValue(setting.fallback));
  return setting.fallback;
}

// Keeps what the listener set; the same value again is no change.
template <typename T>
void keep_setting(AppState& state, const Setting<T>& setting, const T& value) {
  if (kept_value(setting, kept_setting(state, setting.key)) == value) return;
  keep_setting_value(state, setting.key, QVariant::fromValue(value));
}

// Writes the settings now if a change is still to be written.
void flush_settings(AppState& state);

}  // namespace velmo
