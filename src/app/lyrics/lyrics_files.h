// The lyrics kept as ".lrc" files beside a track: in the playback cache, so
// that a replay does not ask the service again, and beside a saved MP3.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "net/partial_file.h"
#include "service/track_id.h"

namespace velmo {

// The file the playback cache keeps the lyrics of track `rid` in: by its id,
// since two tracks may share a title and a singer.
std::filesystem::path kept_lyrics_file(const std::filesystem::path& cache_folder, const TrackId& rid);

// The text of `file`; none when there is no such file. Throws
// std::runtime_error when it is there but cannot be read, or holds more than
// `limit` bytes: no lyrics are that long, and reading them would hold up
// their thread.
std::optional<std::string> read_kept_lyrics(const std::filesystem::path& file, std::size_t limit);

// Writes `lrc` into `file` through a partial file beside it, so that the
// file is always whole: an earlier one is replaced only once the new one is
// written. Throws std::runtime_error (std::system_error too).
void keep_lyrics(const std::filesystem::path& file, const std::string& lrc, net::Durability durability);

}  // namespace velmo
