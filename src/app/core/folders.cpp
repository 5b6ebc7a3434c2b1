/*
 * Works out the player's folders and converts paths between Qt's text and the system's own form.
 * Outside Windows both the cache fallback and system_path() read $HOME, so settle_home_folder()
 * has to succeed before player_folders() is called.
 */
#include "app/core/folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

#ifdef _WIN32
#include "app/core/windows_folders.h"
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace velmo {

#ifndef _WIN32
namespace {

std::string environment_bytes(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Qt hands folders over as decoded text, where bytes that are not UTF-8
// have become U+FFFD. The home folder is the part such bytes come from: it
// goes back to the bytes of $HOME, the rest is encoded again.
std::filesystem::path system_path(const QString& folder) {
  const QString home = QDir::homePath();
  // The slash keeps a sibling from matching: with home /home/li, /home/lin/Music is not under it,
  // while /home/li/Music is and leaves "/Music" to encode.
  if (folder == home || folder.startsWith(home + '/')) {
    // Joined as strings because the rest begins with a slash: the path operator / would take it as
    // absolute and drop the home folder.
    return std::filesystem::path(environment_bytes("HOME") +
                                 QFile::encodeName(folder.mid(home.size())).toStdString());
  }
  return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

// $XDG_CACHE_HOME when it names an absolute folder, else ~/.cache.
std::filesystem::path cache_home() {
  const std::string cache = environment_bytes("XDG_CACHE_HOME");
  if (!cache.empty() && cache.front() == '/') return std::filesystem::path(cache);
  // With $HOME unset or empty this would be the relative path .cache, under whatever the working
  // directory is.
  return std::filesystem::path(environment_bytes("HOME")) / ".cache";
}

}  // namespace
#endif

Folders player_folders() {
#ifdef _WIN32
  const WindowsFolders windows = windows_folders();
  return Folders{windows.playback_cache, windows.downloads, windows.library_file};
#else
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return Folders{cache_home() / "music_back_file", system_path(music) / "Download music",
                 system_path(data) / "velmo" / "library.db"};
#endif
}

std::optional<std::string> home_folder(const char* home_variable, const char* account_home) {
  // An empty value counts as missing: "" with the account's /home/li gives /home/li.
  if (home_variable != nullptr && *home_variable != '\0') return home_variable;
  if (account_home != nullptr && *account_home != '\0') return account_home;
  return std::nullopt;
}

bool settle_home_folder() {
#ifdef _WIN32
  return true;
#else
  const char* variable = std::getenv("HOME");
  // The password database is asked only when $HOME is unset or empty. The record belongs to the C
  // library and a later lookup may overwrite it, so home_folder() copies the name out at once.
  const passwd* account = variable == nullptr || *variable == '\0' ? ::getpwuid(::getuid()) : nullptr;
  const std::optional<std::string> home =
      home_folder(variable, account != nullptr ? account->pw_dir : nullptr);
  if (!home) return false;
  // The 1 allows overwriting, without which a $HOME that is set but empty would stay empty.
  // Changing the environment can race with other threads reading it, so this belongs before any
  // are started.
  return ::setenv("HOME", home->c_str(), 1) == 0;
#endif
}

QString text_of_path(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(path.c_str());
#endif
}

std::filesystem::path path_of_text(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString display_name(const std::filesystem::path& folder) {
#ifdef _WIN32
  return QDir::toNativeSeparators(QString::fromStdWString(folder.wstring()));
#else
  return QFile::decodeName(QByteArray::fromStdString(folder.native()));
#endif
}

}  // namespace velmo
