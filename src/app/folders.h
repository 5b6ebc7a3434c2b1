// Where the player keeps files. The one place that decides it.
#pragma once

#include <QString>
#include <filesystem>

namespace velmo {

struct Folders {
  std::filesystem::path playback_cache;  // emptied at every start
  std::filesystem::path downloads;       // saved tracks
};

// Windows: C:\music_back_file and D:\Download music. Elsewhere:
// $XDG_CACHE_HOME/music_back_file and <music folder>/Download music.
Folders player_folders();

// The download folder as the save confirmation names it.
QString display_name(const std::filesystem::path& folder);

}  // namespace velmo
