// The tags a saved MP3 carries, written and read with TagLib: ID3v2.4 only,
// so that every player reads the same frames (no ID3v1, no APE). No Qt: the
// window's layer only hands over the values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::player {

// The TXXX frame's description under which a saved file keeps the
// service's id of its track ("228908"): the player knows its own files by it.
inline constexpr const char* kTrackIdDescription = "VELMO_ID";

struct Mp3Tags {
  std::string title;  // UTF-8, as every text here
  std::string artist;
  std::string album;
  std::string track_id;
  std::string lyrics;      // plain text, a line to each sung line (USLT)
  std::string cover;       // the picture's bytes (APIC, front cover); empty: none
  std::string cover_type;  // its MIME type, "image/jpeg" or "image/png"
};

// "image/jpeg" or "image/png" when `bytes` begin as such a picture does;
// nothing for anything else (an HTML page, text, another format).
std::optional<std::string> picture_type(std::string_view bytes);

// Replaces every tag `file` has with an ID3v2.4 tag of `tags` (empty fields
// leave their frame out). The file is rewritten in place. Throws
// std::runtime_error when it is no MP3 TagLib can open or cannot be written.
void write_mp3_tags(const std::filesystem::path& file, const Mp3Tags& tags);

// The tags of an MP3 held in `bytes` (an ID3v2 tag as written above, or any
// other's): empty fields for what it has not. Never throws on what the
// bytes hold.
Mp3Tags read_mp3_tags(std::string_view bytes);

// The track id a file's TXXX frame keeps; nothing for a file that has none
// or cannot be read. Reads the tag only, not the whole file.
std::optional<std::string> track_id_of(const std::filesystem::path& file) noexcept;

}  // namespace velmo::player
