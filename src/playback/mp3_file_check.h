// Whether a whole downloaded body is an MP3, recognised as a playing track
// is: for a save, before it replaces anything.
#pragma once

#include <filesystem>

namespace velmo::player {

// Whether the body that has arrived whole in `file` is an MP3, recognised
// as a playing track is (frame_check.h). Throws std::runtime_error ("the
// body is empty", "no MP3 frame in it", or why it cannot be read).
void check_mp3_file(const std::filesystem::path& file);

// The check's, and the bitrate in kbit/s of the file's first frame that
// agreed: what arrived, whatever was asked for.
int mp3_file_bitrate(const std::filesystem::path& file);

}  // namespace velmo::player
