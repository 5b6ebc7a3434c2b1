#include "app/core/settings_file.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <random>
#include <string>
#include <system_error>

#include "support/paths.h"

#ifdef _WIN32
#include "app/core/windows_folders.h"
#endif

namespace velmo {

namespace {

namespace fs = std::filesystem;

// Paths as the system spells them: UTF-16 on Windows, bytes elsewhere.
QString path_text(const fs::path& file) {
#ifdef _WIN32
  return QString::fromStdWString(file.native());
#else
  return QFile::decodeName(file.c_str());
#endif
}

#ifndef _WIN32
fs::path path_of(const QString& text) { return fs::path(QFile::encodeName(text).toStdString()); }
#endif

std::string read_failure(QSettings::Status status) {
  return status == QSettings::FormatError ? "it is not an INI file" : "it cannot be read";
}

void tell_left_alone(const DiagnosticsSink& sink, const fs::path& file, const std::string& why) {
  diagnostic_line(
      sink, {"settings", utf8_from_path(file), "left as it is, the settings kept for this run only:", why});
}

bool is_link(const fs::path& file) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(file, error));
}

// The file the settings are read from and written to: `file` itself, or
// the file a link at `file` points to (itself while that is nowhere).
fs::path target_of(const fs::path& file) {
  std::error_code error;
  if (!is_link(file)) return file;
  const fs::path target = fs::canonical(file, error);
  return error ? file : target;
}

// Why the file there is none of the player's, whatever it holds; empty when
// it may be.
std::string foreign_because(const fs::path& file, const fs::path& target) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (is_link(file) && !fs::is_regular_file(status)) return "it is a link to no file of the player's";
  if (fs::is_regular_file(status) && fs::file_size(target, error) > kSettingsFileLimit) {
    return "it is larger than " + std::to_string(kSettingsFileLimit / 1024) + " KiB";
  }
  return {};
}

}  // namespace

void tell_defaults(const DiagnosticsSink& sink, const fs::path& file, const std::string& why) {
  diagnostic_line(sink, {"settings", utf8_from_path(file), "give way to the defaults:", why});
}

fs::path settings_file() {
#ifdef _WIN32
  return windows_folders().settings_file;
#else
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return path_of(folder) / "velmo" / "settings.ini";
#endif
}

StoredSettings read_settings(const fs::path& file, const DiagnosticsSink& sink) {
  StoredSettings stored;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return stored;
  const fs::path target = target_of(file);
  if (const std::string why = foreign_because(file, target); !why.empty()) {
    stored.ours = false;
    tell_left_alone(sink, file, why);
    return stored;
  }
  QSettings ini(path_text(target), QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) {
    tell_defaults(sink, file, read_failure(ini.status()));
    return stored;
  }
  // Every file the player writes holds the volume: one without it is not
  // the player's (QSettings reads even bytes of no text as an INI file).
  if (!ini.contains("volume")) {
    if (is_link(file)) {
      stored.ours = false;  // a link to someone else's file: never replaced
      tell_left_alone(sink, file, "it links to a file that holds no volume");
    } else {
      tell_defaults(sink, file, "it holds no volume");
    }
    return stored;
  }
  for (const QString& key : ini.allKeys()) stored.values.insert(key, ini.value(key));
  return stored;
}

bool write_settings(const fs::path& file, const QVariantMap& values, const DiagnosticsSink& sink) {
  const fs::path target = target_of(file);
  const auto fail = [&](const std::string& why) {
    report_failure(sink, "cannot keep the settings in " + utf8_from_path(file), why);
    return false;
  };
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return fail(error.message());
  // QSettings formats the values into a fresh file of its own, never
  // reading an old one; the text then replaces the settings file whole.
  const fs::path formatted =
      target.parent_path() / (".settings-" + std::to_string(std::random_device{}()) + ".ini");
  QByteArray text;
  {
    QSettings ini(path_text(formatted), QSettings::IniFormat);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
      ini.setValue(value.key(), value.value());
    ini.sync();
    QFile read_back(path_text(formatted));
    const bool formatted_whole = ini.status() == QSettings::NoError && read_back.open(QIODevice::ReadOnly);
    if (formatted_whole) text = read_back.readAll();
    read_back.close();
    fs::remove(formatted, error);
    if (!formatted_whole) return fail("it cannot be written");
  }
  QSaveFile replacement(path_text(target));
  if (!replacement.open(QIODevice::WriteOnly) || replacement.write(text) != text.size() ||
      !replacement.commit()) {
    return fail(replacement.errorString().toStdString());
  }
  return true;
}

}  // namespace velmo
