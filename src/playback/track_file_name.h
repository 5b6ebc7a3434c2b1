// The file a track is stored under: "<name>-<artist>.mp3", and its lyrics
// beside it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace velmo::player {

// The longest file name, in UTF-8 bytes, that every file system the player
// saves to takes: ext4 counts bytes, NTFS UTF-16 units, of which a name has
// never more than bytes (and Wine keeps Windows names on a Linux one).
inline constexpr std::size_t kMostFileNameLength = 255;

// How many bytes a file name in `folder` may have: kMostFileNameLength, and
// on Windows also no more than keeps the whole path within MAX_PATH, which
// most programs (Explorer among them) cannot go past.
std::size_t file_name_room(const std::filesystem::path& folder);

// Every character that may not stand in a file name on Linux or Windows
// (path separators above all, <>:"|?* and control characters, C1's too),
// every character that reorders what a file manager shows of the name (the
// bidirectional controls) and every byte that is not well-formed UTF-8
// becomes '_'. A name longer than `room` bytes
// is shortened on a character boundary, the title first, so that
// "-<artist>.mp3" stays readable where it can. A leading dot, which would
// hide the file, becomes '_', and a name Windows keeps for a device (CON,
// NUL, COM1, LPT1 ..., also before a dot) gains a leading '_'.
std::string track_file_name(const std::string& name, const std::string& artist,
                            std::size_t room = kMostFileNameLength);

// The file a track's lyrics are kept under beside it: its track file name
// with ".lrc" in place of ".mp3", as other players look for them.
std::string lyrics_file_name(const std::string& name, const std::string& artist,
                             std::size_t room = kMostFileNameLength);

// One folder's name or a file name of `text` made safe as track_file_name
// makes its name: forbidden characters, a leading dot, a device's name, at
// most `room` bytes. A folder's trailing dot or blank, which Windows drops
// (so that two folders would be one), becomes '_' too when `folder`.
std::string safe_name_part(const std::string& text, std::size_t room, bool folder);

// The track's file in `folder`, named to fit there.
std::filesystem::path track_file_in(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& artist);

}  // namespace velmo::player
