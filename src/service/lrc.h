// Timed lyrics in the LRC format: "[mm:ss.xx]text" lines, as the service's
// lyrics are written into the cache beside a track and read back, and as
// other players write them. Pure functions, no Qt.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One shown line. Its text and translation are shared with every other line
// that shows the same words: a chorus tagged at many times, or a hostile
// line with thousands of tags, holds its words once.
class LyricLine {
 public:
  // A null `translation` is none.
  LyricLine(std::chrono::milliseconds time, std::shared_ptr<const std::string> text,
            std::shared_ptr<const std::string> translation = nullptr);

  std::chrono::milliseconds time{0};  // when the line starts, the file's offset applied
  const std::string& text() const { return *text_; }
  // A second line with the same time; empty when none.
  const std::string& translation() const;

 private:
  std::shared_ptr<const std::string> text_;         // never null
  std::shared_ptr<const std::string> translation_;  // null when none
};

// The most bytes of LRC text read: as much as a service answer may carry
// (the lyrics answer's own limit), so that a kept ".lrc" file is read back
// under the limit its answer was. A file past it is not read at all.
std::size_t lrc_max_bytes();

struct LrcLimits {
  std::size_t max_bytes = lrc_max_bytes();
  // A song has some 40 to 120 timed lines; a long live set a few hundred.
  // Each time tag counts, before a translation is paired with its line.
  std::size_t max_lines = 5000;
  // A line repeats as a chorus does, a handful of times; a few dozen tags
  // is already odd. Thousands of them are an attack on the reader.
  std::size_t max_tags_per_line = 64;
  // A line's words, as written: a sung line is some 10 to 100 characters.
  // One that fills a screen many times over is no lyric, and would hold
  // the window up as it is laid out.
  std::size_t max_text_bytes = 2048;
};

struct Lyrics {
  std::vector<LyricLine> lines;
  // The text passed one of the limits: `lines` is then empty, and the
  // window shows that there are no lyrics. `over_limit` names the limit
  // for the diagnostic line ("more than 5000 lines", "more than 64 time
  // tags on a line", "more than 2048 bytes of text on a line", "more than
  // 4194304 bytes in all").
  bool too_large = false;
  std::string over_limit;
};

// The lines in the order of their times (lines with equal times keep the
// order of the text). Accepts several time tags at the start of a line,
// [mm:ss], [mm:ss.xx], [mm:ss.xxx] and [mm:ss:xx] (hundredths), and an
// [offset:±ms] line of its own: a positive offset shows every line that much
// earlier, never before 0; an offset of more than an hour either way is no
// offset. Only tags at the start of a line are read: whatever follows the
// first thing that is no time tag is text, brackets included. Metadata tags
// ([ti:], [ar:], [al:], [by:], ...) and lines without a time are not shown.
// HTML character references in the text are decoded. Takes time and memory
// in proportion to the text's size.
Lyrics parse_lrc(std::string_view lrc, const LrcLimits& limits = {});

// The index of the line that shows at `position`: the last one that has
// started. -1 before the first line or with none.
int line_at(const std::vector<LyricLine>& lines, std::chrono::milliseconds position);

// One "[mm:ss.xxx]text" line; a time past 99 minutes keeps its minutes. The
// text stays text when read back: a line break in it becomes a blank, and a
// '[' at its start is written as the character reference "&#91;", which the
// reader decodes after it has read the tags.
std::string lrc_line(std::chrono::milliseconds time, std::string_view text);

// `lrc` as another player or a desktop reads it: the character references of
// each timed line's text (the service's "&nbsp;", "&amp;" …) decoded, as the
// window shows them; tags and lines without a time as they are. Only a '['
// at the start of a text stays "&#91;", which would otherwise be read as a
// tag.
std::string lrc_for_listeners(std::string_view lrc);

}  // namespace velmo
