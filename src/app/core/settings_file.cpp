#include "app/core/settings_file.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "app/core/folders.h"
#include "support/paths.h"

#ifdef _WIN32
#include "app/core/windows_folders.h"
#endif

namespace velmo {

namespace {

namespace fs = std::filesystem;

// How long a write waits for another player's to end: one takes
// milliseconds, and the GUI thread waits.
constexpr int kLockWaitMs = 2000;

// The lock every player's write of `target` takes, beside it: the name
// QSettings would take for the same file.
QString lock_of(const fs::path& target) { return text_of_path(target) + ".lock"; }

std::string lock_failure(QLockFile::LockError error) {
  return error == QLockFile::LockFailedError ? "another player holds its lock"
                                             : "its lock cannot be made beside it";
}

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
// it may be. Only a regular file is opened: a named pipe would hold the
// read, on the GUI thread, until something writes into it.
std::string foreign_because(const fs::path& file, const fs::path& target) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (is_link(file) && !fs::is_regular_file(status)) return "it is a link to no file of the player's";
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  if (fs::file_size(target, error) > kSettingsFileLimit) {
    return "it is larger than " + std::to_string(kSettingsFileLimit / 1024) + " KiB";
  }
  return {};
}

// What a read finds at the settings path.
struct Found {
  enum class Kind { nothing, players, spoilt, foreign };
  Kind kind = Kind::nothing;
  QVariantMap values;  // for the player's
  std::string why;     // for a spoilt or foreign file
};

Found spoilt(std::string why) { return {Found::Kind::spoilt, {}, std::move(why)}; }
Found foreign(std::string why) { return {Found::Kind::foreign, {}, std::move(why)}; }

// Whether what `ini` holds is the player's: marked so, or, written before
// the mark, holding the volume, as every file of the player's then did
// (QSettings reads even bytes of no text as an INI file).
Found recognised(const QSettings& ini) {
  if (ini.status() != QSettings::NoError) return spoilt(read_failure(ini.status()));
  Found found{Found::Kind::players, {}, {}};
  for (const QString& key : ini.allKeys()) found.values.insert(key, ini.value(key));
  if (const QVariant format = found.values.value(kSettingsFormatKey); format.isValid()) {
    bool number = false;
    const int kept_format = format.toInt(&number);
    if (number && kept_format == kSettingsFormat) return found;
    if (number && kept_format > kSettingsFormat) {
      return foreign("it is of format " + std::to_string(kept_format) + ", later than this player's");
    }
    return spoilt("it is of no format of the player's");
  }
  if (!found.values.contains("volume")) return spoilt("it is not marked as the player's");
  return found;
}

// The settings `target` holds. QSettings reads UTF-8 only: text in UTF-16
// or UTF-32, as its byte order mark says, is read through a UTF-8 copy of
// its own.
Found parse(const fs::path& target) {
  QFile raw(text_of_path(target));
  if (!raw.open(QIODevice::ReadOnly)) return spoilt("it cannot be read");
  const QByteArray bytes = raw.read(kSettingsFileLimit);
  raw.close();
  const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
  if (!encoding || *encoding == QStringConverter::Utf8) {
    const QSettings ini(text_of_path(target), QSettings::IniFormat);
    return recognised(ini);
  }
  QStringDecoder decode(*encoding);
  const QByteArray text = QString(decode(bytes)).toUtf8();
  QTemporaryFile copy;
  if (!copy.open() || copy.write(text) != text.size() || !copy.flush()) {
    return foreign("its UTF-8 copy cannot be made: " + copy.errorString().toStdString());
  }
  copy.close();  // kept until `copy` goes
  const QSettings ini(copy.fileName(), QSettings::IniFormat);
  return recognised(ini);
}

// What is at `file` now, through a link to a file of the player's.
Found inspect(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return {};
  const fs::path target = target_of(file);
  if (const std::string why = foreign_because(file, target); !why.empty()) return foreign(why);
  Found found = parse(target);
  // A link to someone else's file: never replaced.
  if (found.kind == Found::Kind::spoilt && is_link(file))
    found = foreign("it links to a file not of the player's");
  return found;
}

// `values` as QSettings formats them, in a fresh file of its own beside the
// settings (never reading an old one), read back and removed.
std::optional<QByteArray> formatted(const QVariantMap& values, const fs::path& folder) {
  const fs::path file = folder / (".settings-" + std::to_string(std::random_device{}()) + ".ini");
  QSettings ini(text_of_path(file), QSettings::IniFormat);
  ini.setAtomicSyncRequired(false);  // a file of its own: no second file, no second flush to the disk
  for (auto value = values.cbegin(); value != values.cend(); ++value)
    ini.setValue(value.key(), value.value());
  ini.sync();
  QFile read_back(text_of_path(file));
  std::optional<QByteArray> text;
  if (ini.status() == QSettings::NoError && read_back.open(QIODevice::ReadOnly)) text = read_back.readAll();
  read_back.close();
  std::error_code error;
  fs::remove(file, error);
  return text;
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
  return path_of_text(folder) / "velmo" / "settings.ini";
#endif
}

StoredSettings read_settings(const fs::path& file, const DiagnosticsSink& sink) {
  Found found = inspect(file);
  StoredSettings stored;
  switch (found.kind) {
    case Found::Kind::nothing:
      break;
    case Found::Kind::players:
      stored.values = std::move(found.values);
      break;
    case Found::Kind::spoilt:
      tell_defaults(sink, file, found.why);
      break;
    case Found::Kind::foreign:
      stored.ours = false;
      tell_left_alone(sink, file, found.why);
      break;
  }
  return stored;
}

bool write_settings(const fs::path& file, const QVariantMap& changes, const DiagnosticsSink& sink) {
  const fs::path target = target_of(file);
  const auto fail = [&](const std::string& why) {
    report_failure(sink, "cannot keep the settings in " + utf8_from_path(file), why);
    return false;
  };
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return fail(error.message());
  // Between this player's read and its replacement, no other player's
  // write comes: what either set stays.
  QLockFile lock(lock_of(target));
  if (!lock.tryLock(kLockWaitMs)) return fail(lock_failure(lock.error()));
  Found now = inspect(file);
  if (now.kind == Found::Kind::foreign) return fail(now.why);
  QVariantMap values = now.kind == Found::Kind::players ? std::move(now.values) : QVariantMap{};
  for (auto change = changes.cbegin(); change != changes.cend(); ++change)
    values.insert(change.key(), change.value());
  values.insert(kSettingsFormatKey, kSettingsFormat);
  const std::optional<QByteArray> text = formatted(values, target.parent_path());
  if (!text) return fail("it cannot be written");
  QSaveFile replacement(text_of_path(target));
  if (!replacement.open(QIODevice::WriteOnly) || replacement.write(*text) != text->size() ||
      !replacement.commit()) {
    return fail(replacement.errorString().toStdString());
  }
  return true;
}

void remove_settings_leftovers(const fs::path& file) {
  const fs::path target = target_of(file);
  const fs::path folder = target.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  // Every write formats its file under the lock of the whole: while this
  // start holds it, a formatted file is one a write left.
  QLockFile writing(lock_of(target));
  if (!writing.tryLock(kLockWaitMs)) return;  // a later start clears them
  std::set<QString> formatted_files;
  for (auto entry = fs::directory_iterator(folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    QString name = text_of_path(entry->path().filename());
    if (!name.startsWith(".settings-")) continue;
    if (name.endsWith(".lock")) name.chop(5);
    if (name.endsWith(".ini")) formatted_files.insert(name);
  }
  const QDir in(text_of_path(folder));
  for (const QString& name : formatted_files) {
    // The lock QSettings took to format it: a running player's (one that
    // takes no lock of the whole) stays; a dead one's is taken over.
    QLockFile leftover(in.filePath(name) + ".lock");
    if (!leftover.tryLock(0)) continue;
    QFile::remove(in.filePath(name));
    // Its lock file goes as `leftover` unlocks.
  }
}

}  // namespace velmo
