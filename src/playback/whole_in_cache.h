// Which tracks have arrived whole in the playback cache: a save copies such
// a file instead of downloading the track again, and 单曲循环 plays it again
// without one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmo::player {

// A worker's download from `url` has been renamed into place as `file`,
// holding `length` bytes (the answer's length), and recognised as an MP3.
// A later track renamed into the same place takes its entry.
void note_whole_in_cache(const std::string& url, const std::filesystem::path& file, std::uintmax_t length);

// The cache file that the track from `url` arrived whole in, while it is
// still there at that length; none otherwise. From any thread.
std::optional<std::filesystem::path> whole_in_cache(const std::string& url);

// The length of `file` while it holds the track from `url` whole; none
// otherwise. A replay plays such a file without a download.
std::optional<std::uintmax_t> whole_in_cache_length(const std::string& url,
                                                    const std::filesystem::path& file);

}  // namespace velmo::player
