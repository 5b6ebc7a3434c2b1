/*
 * Decides the folder paths, fixed on Windows and built elsewhere from Qt's generic cache and music
 * locations, and turns a folder into text for display.
 */
#include "app/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace velmo {

#ifndef _WIN32
namespace {
std::filesystem::path to_path(const QString& folder) {
  return std::filesystem::path(folder.toStdU16String());
}
}  // namespace
#endif

Folders player_folders() {
#ifdef _WIN32
  return Folders{LR"(C:\music_back_file)", LR"(D:\Download music)"};
#else
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  return Folders{to_path(cache + "/music_back_file"), to_path(music + "/Download music")};
#endif
}

QString display_name(const std::filesystem::path& folder) {
  // UTF-16 carries names outside the local code page on Windows, where toNativeSeparators also
  // turns forward slashes into backslashes.
  return QDir::toNativeSeparators(QString::fromStdU16String(folder.u16string()));
}

}  // namespace velmo
