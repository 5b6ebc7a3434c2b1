// Where the player keeps files. The one place that decides it.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace velmo {

struct Folders {
  std::filesystem::path playback_cache;  // emptied at every start
  std::filesystem::path downloads;       // saved tracks
  std::filesystem::path library_file;    // the listener's lists; its backups beside it
};

// Windows: %LOCALAPPDATA%\velmo\music_back_file, <Music>\Download music and
// %APPDATA%\velmo\library.db (windows_folders.h); throws std::runtime_error
// when the shell knows none. Elsewhere: $XDG_CACHE_HOME/music_back_file,
// <music folder>/Download music and $XDG_DATA_HOME/velmo/library.db, as the
// system's bytes: a folder name that is not UTF-8 is kept as it is.
Folders player_folders();

// The home folder: $HOME when it is set and not empty, else the account's
// own (from the password database); none when neither is known.
std::optional<std::string> home_folder(const char* home_variable, const char* account_home);

// Puts the home folder into $HOME when it is missing, so that every folder
// the player and its libraries find under it is the user's. False when there
// is no home folder to be found.
bool settle_home_folder();

// Paths as the system spells them, to and from Qt's text: UTF-16 on
// Windows, the bytes elsewhere (decoded as Qt decodes file names).
QString text_of_path(const std::filesystem::path& path);
std::filesystem::path path_of_text(const QString& text);

// The download folder as the save confirmation names it.
QString display_name(const std::filesystem::path& folder);

}  // namespace velmo
