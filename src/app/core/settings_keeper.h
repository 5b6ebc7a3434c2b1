// The one keeper of what the listener set (the volume, the play order, where
// the lyrics window stands): each room reads and sets its own keys here, and
// the keeper writes the file a moment after the last change, so that
// dragging a bar writes once, and on every way out whatever is still to be
// written (app/core/way_out.h).
#pragma once

#include <QString>
#include <QVariant>
#include <chrono>
#include <filesystem>

#include "app/core/app_state.h"

class QObject;

namespace velmo {

// How long the settings stay unchanged before they are written.
inline constexpr std::chrono::milliseconds kSettingsQuiet{500};

// Reads `file` (app/core/settings_file.h) into the state: at start-up,
// before the rooms take their keys.
void open_settings(AppState& state, const std::filesystem::path& file);

// Makes the keeper's timer, owned by `owner`: once, as the window is built.
void start_settings_keeper(AppState& state, QObject* owner);

// The value kept under `key`; an invalid QVariant when there is none.
QVariant setting(const AppState& state, const QString& key);

// Keeps `value` under `key`; a change is written kSettingsQuiet after the
// last one. Nothing is written while no file is set.
void set_setting(AppState& state, const QString& key, const QVariant& value);

// A room's value as it stands at start (the default, or what it made of a
// spoilt value): written with the next change, not on its own.
void hold_setting(AppState& state, const QString& key, const QVariant& value);

// Writes the settings now if a change is still to be written.
void flush_settings(AppState& state);

}  // namespace velmo
