/*
 * Reads and writes the listener's settings as an INI file through QSettings. read_settings starts
 * from the struct's defaults, and a volume or muted value that fails its check leaves its default
 * in place without costing the other values. write_settings replaces the whole set and stores the
 * volume each time, because read_settings takes that key as the mark of the player's own file.
 */
#include "app/listener_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <string>

#include "support/paths.h"

namespace velmo {

namespace {

QString path_text(const std::filesystem::path& file) { return QString::fromStdString(utf8_from_path(file)); }

std::string read_failure(QSettings::Status status) {
  return status == QSettings::FormatError ? "it is not an INI file" : "it cannot be read";
}

void tell_defaults(const DiagnosticsSink& sink, const std::filesystem::path& file, const std::string& why) {
  diagnostic_line(sink, {"settings", file.string(), "give way to the defaults:", why});
}

}  // namespace

std::filesystem::path settings_file() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return path_from_utf8(folder.toStdString()) / "velmo" / "settings.ini";
}

ListenerSettings read_settings(const std::filesystem::path& file, const DiagnosticsSink& sink) {
  ListenerSettings settings;
  std::error_code error;
  // A file that is not there gives the defaults without a diagnostic line. The error_code form
  // returns false instead of throwing when the look-up itself fails.
  if (!std::filesystem::exists(file, error)) return settings;
  QSettings stored(path_text(file), QSettings::IniFormat);
  if (stored.status() != QSettings::NoError) {
    tell_defaults(sink, file, read_failure(stored.status()));
    return settings;
  }
  // Every file the player writes holds the volume: one without it is not
  // the player's (QSettings reads even bytes of no text as an INI file).
  if (!stored.contains("volume")) {
    tell_defaults(sink, file, "it holds no volume");
    return settings;
  }
  std::string spoilt;
  bool number = true;
  // toInt clears number for text that is no integer, so "loud", -1 and 101 each keep the default
  // of 100 and name the volume as spoilt, while 0 and 100 are taken.
  const int volume = stored.value("volume", settings.volume_percent).toInt(&number);
  if (number && volume >= 0 && volume <= 100) {
    settings.volume_percent = volume;
  } else {
    spoilt = "volume";
  }
  // Compared as text because toBool would take a word such as "maybe" as true; a missing key reads
  // as "false" and is not spoilt.
  const QString muted = stored.value("muted", "false").toString();
  if (muted == "true" || muted == "false") {
    settings.muted = muted == "true";
  } else {
    spoilt += spoilt.empty() ? "muted" : ", muted";
  }
  settings.play_order = stored.value("play_order").toString();
  settings.lyrics_geometry = stored.value("lyrics/geometry").toByteArray();
  settings.lyrics_on_desktop = stored.value("lyrics/on_desktop", false).toBool();
  if (!spoilt.empty()) tell_defaults(sink, file, "a value out of its range: " + spoilt);
  return settings;
}

void write_settings(const std::filesystem::path& file, const ListenerSettings& settings,
                    const DiagnosticsSink& sink) {
  QSettings stored(path_text(file), QSettings::IniFormat);
  // QSettings writes a whole new file and renames it over the old one.
  stored.setAtomicSyncRequired(true);
  // Drops the keys stored earlier: an empty play order or geometry is skipped below, and its old
  // value would otherwise stay in the file.
  stored.clear();
  stored.setValue("volume", settings.volume_percent);
  stored.setValue("muted", settings.muted);
  if (!settings.play_order.isEmpty()) stored.setValue("play_order", settings.play_order);
  if (!settings.lyrics_geometry.isEmpty()) stored.setValue("lyrics/geometry", settings.lyrics_geometry);
  stored.setValue("lyrics/on_desktop", settings.lyrics_on_desktop);
  // Writes now instead of at destruction, so that the status below tells how this write went.
  stored.sync();
  if (stored.status() != QSettings::NoError) {
    report_failure(sink, "cannot keep the settings in " + file.string(), "it cannot be written");
  }
}

}  // namespace velmo
