// The player's folders on Windows, from the shell's known folders of the
// account. Free of Qt, so that the Windows build of the layers below the
// window can test them under Wine.
#pragma once

#include <filesystem>

namespace velmo {

struct WindowsFolders {
  std::filesystem::path settings_file;   // <roaming AppData>\velmo\settings.ini
  std::filesystem::path playback_cache;  // <local AppData>\velmo\music_back_file
  std::filesystem::path downloads;       // <Music>\Download music
  std::filesystem::path library_file;    // <roaming AppData>\velmo\library.db
};

// The shell's own answer (SHGetKnownFolderPath) for each folder, else the
// environment's (%APPDATA%, %LOCALAPPDATA%, %USERPROFILE%\Music). Throws
// std::runtime_error naming the folder that neither knows.
WindowsFolders windows_folders();

}  // namespace velmo
