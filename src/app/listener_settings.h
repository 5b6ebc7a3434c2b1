// What a listener sets and the player remembers across runs: the volume, the
// play order and where the lyrics window stands. Nothing else is kept; the
// entry and the list always start empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

#include "app/diagnostics.h"

namespace velmo {

struct ListenerSettings {
  int volume_percent = 100;  // 0 to 100, as the volume control shows it
  bool muted = false;
  QString play_order;          // the play order's name; empty: the default order
  QByteArray lyrics_geometry;  // the lyrics window's saved geometry; empty: never placed
  bool lyrics_on_desktop = false;
};

// $XDG_CONFIG_HOME/velmo/settings.ini, or ~/.config/velmo/settings.ini.
std::filesystem::path settings_file();

// The settings kept in `file`; the defaults when there is none. A file that
// cannot be read, is not an INI file or holds a value out of its range
// gives the defaults for what it spoils, and one diagnostic line on `sink`:
// never a failed start.
ListenerSettings read_settings(const std::filesystem::path& file, const DiagnosticsSink& sink);

// Replaces `file` as a whole, so that a reader (or a crash) never meets half
// of it, creating its folder if need be. A failure is one line on `sink`.
void write_settings(const std::filesystem::path& file, const ListenerSettings& settings,
                    const DiagnosticsSink& sink);

}  // namespace velmo
