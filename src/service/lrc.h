// Timed lyrics in the LRC format: "[mm:ss.xx]text" lines, as the service's
// lyrics are written into the cache beside a track and read back, and as
// other players write them. Pure functions, no Qt.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct LyricLine {
  std::chrono::milliseconds time{0};  // when the line starts, the file's offset applied
  std::string text;
  std::string translation;  // a second line with the same time; empty when none
};

// The lines in the order of their times (lines with equal times keep the
// order of the text). Accepts several time tags on one line, [mm:ss],
// [mm:ss.xx], [mm:ss.xxx] and [mm:ss:xx] (hundredths), and [offset:±ms]:
// a positive offset shows every line that much earlier, never before 0.
// Metadata tags ([ti:], [ar:], [al:], [by:], ...) and lines without a time
// are not shown. HTML character references in the text are decoded.
std::vector<LyricLine> parse_lrc(std::string_view lrc);

// The index of the line that shows at `position`: the last one that has
// started. -1 before the first line or with none.
int line_at(const std::vector<LyricLine>& lines, std::chrono::milliseconds position);

// One "[mm:ss.xxx]text" line; a time past 99 minutes keeps its minutes.
std::string lrc_line(std::chrono::milliseconds time, std::string_view text);

}  // namespace velmo
