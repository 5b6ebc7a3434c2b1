// The file a track is stored under: "<name>-<artist>.mp3", and its lyrics
// beside it.
#pragma once

#include <string>

namespace velmo::player {

// Every character that may not stand in a file name on Linux or Windows
// (path separators above all, <>:"|?* and control characters) and every
// byte that is not well-formed UTF-8 becomes '_'. A name longer than 255
// bytes is shortened on a character boundary, the title first, so that
// "-<artist>.mp3" stays readable where it can. A leading dot, which would
// hide the file, becomes '_' too.
std::string track_file_name(const std::string& name, const std::string& artist);

// The file a track's lyrics are kept under beside it: its track file name
// with ".lrc" in place of ".mp3", as other players look for them.
std::string lyrics_file_name(const std::string& name, const std::string& artist);

}  // namespace velmo::player
