// The listener's template for the names of saved tracks: "{title}",
// "{artist}" and "{album}" stand for the track's, "/" parts folders off.
// Pure functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmo::player {

// Today's name, "<title>-<artist>.mp3": a listener who sets nothing keeps it.
inline constexpr const char* kDefaultNameTemplate = "{title}-{artist}";

struct TrackNames {
  std::string title;
  std::string artist;
  std::string album;
};

// Why `name_template` cannot name saved tracks, in the listener's words
// (the settings window shows them); none when it can. Refused: no field at
// all, an unknown field or an unclosed brace, and any folder outside the
// download folder or none: an absolute path, a drive letter, a leading
// "/", "\\", an empty part, "." or "..".
std::optional<std::string> name_template_fault(const std::string& name_template);

// The track's file under `folder` as `name_template` names it: each folder
// and the file name made safe as track_file_name makes a name (a "/" inside
// a title is a character, not a folder). A template that is refused, or
// that names a part empty for this track ("{album}" without album), gives
// the default name instead.
std::filesystem::path templated_track_file(const std::filesystem::path& folder,
                                           const std::string& name_template, const TrackNames& names);

}  // namespace velmo::player
