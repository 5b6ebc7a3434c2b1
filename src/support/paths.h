// Paths from the player's UTF-8 text and back. A std::string holds UTF-8
// everywhere in the player (track titles, artists, Qt's folders), but
// std::filesystem reads a narrow string in the system's narrow encoding,
// which on Windows is not UTF-8: mingw's library turns each byte into one
// UTF-16 unit, and "晴天" becomes "æ\u0099´å¤©". Every name joined into a
// path goes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo {

// On Linux the bytes as they are (a path is bytes there, and not always
// UTF-8); on Windows the UTF-16 the text stands for.
std::filesystem::path path_from_utf8(std::string_view text);

// The inverse: the path's bytes on Linux, its UTF-8 on Windows.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace velmo
