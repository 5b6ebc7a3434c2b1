// The file that keeps what the listener set across runs: one small INI file,
// $XDG_CONFIG_HOME/velmo/settings.ini. Which keys it holds is the rooms'
// business (app/core/settings_keeper.h); this unit reads it, merges a
// player's changes into it under a lock, and never writes over a file that
// is not the player's.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/core/diagnostics.h"

namespace velmo {

// A settings file larger than this was not written by the player.
inline constexpr std::uintmax_t kSettingsFileLimit = 64 * 1024;

// The one diagnostic line for settings that give way to the defaults:
// "settings <file> give way to the defaults: <why>".
void tell_defaults(const DiagnosticsSink& sink, const std::filesystem::path& file, const std::string& why);

// $XDG_CONFIG_HOME/velmo/settings.ini, or ~/.config/velmo/settings.ini; on
// Windows %APPDATA%\velmo\settings.ini (windows_folders.h).
std::filesystem::path settings_file();

// The key every file the player writes holds, and its format: a file with
// the key is the player's whatever else it holds, and one of a later format
// is left as it is. Files written before the key all held the volume, and
// are read by it.
inline const QString kSettingsFormatKey = "format";
inline constexpr int kSettingsFormat = 1;

struct StoredSettings {
  QVariantMap values;  // every key the file holds, as read
  // Whether the file may be replaced: false for a file that is not the
  // player's (anything but a regular file, a link to another file, a file
  // over kSettingsFileLimit, a later format), which stays as it is; the
  // listener's settings then last this run.
  bool ours = true;
};

// What `file` holds; nothing when there is none. A file that cannot be read,
// is not an INI file or is not marked as the player's gives nothing, and one
// diagnostic line on `sink`: never a failed start. A link is followed only
// to a file of the player's. UTF-16 text with its byte order mark (as
// Windows' Notepad saves "Unicode") is read as well as UTF-8.
StoredSettings read_settings(const std::filesystem::path& file, const DiagnosticsSink& sink);

// Merges `changes` into `file` as it is now, read again under a lock that
// every player's write takes, and replaces it as a whole with the marker,
// so that a reader (or a crash) never meets half of it, creating its folder
// if need be; a spoilt file gives way to `changes` alone. Through a link (to
// a file of the player's), the file it points to is replaced in its own
// folder. Returns false, with one line on `sink`, when it was not written
// (a file that is not the player's is never written over).
bool write_settings(const std::filesystem::path& file, const QVariantMap& changes,
                    const DiagnosticsSink& sink);

// Removes what writes that a kill cut short left beside `file`: the files
// formatted on the way and their locks. A lock that a running player holds
// stays, with its file.
void remove_settings_leftovers(const std::filesystem::path& file);

}  // namespace velmo
