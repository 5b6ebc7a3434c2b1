/*
 * Pins down how a track's name and artist become the name of its file. A table of short inputs
 * covers replaced characters and reserved device names, and the tests after it cover byte limits
 * with titles far too long to fit. Cut names are walked as UTF-8 to catch a character split in the
 * middle. Lyrics names are compared with track names made from the same inputs, so that the two
 * differ in their extension alone.
 */
#include "playback/track_file_name.h"

#include <gtest/gtest.h>

#include "support/utf8.h"

namespace velmo {
namespace {

// Steps by the length found at each offset, where 0 stands for no valid character. The zero must
// be caught before the addition, or the loop would stay on the same byte for ever. An empty text
// counts as valid.
bool is_valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_character_at(text, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// A replaced character gives one underscore however many bytes it has, while malformed bytes give
// one each: c2 9b becomes "_", e0 80 9b becomes "___". Device names are looked for in the joined
// name, so CON by PRN stays as it is: what precedes its first dot is "CON-PRN".
TEST(TrackFileName, NameDashArtistDotMp3WithUnsafeCharactersReplaced) {
  const struct {
    std::string name;
    std::string artist;
    std::string file;
  } cases[] = {
      {"晴天", "周杰伦", "晴天-周杰伦.mp3"},
      {"AC/DC\\混音", "周杰伦", "AC_DC_混音-周杰伦.mp3"},
      {"a<b>c:d\"e|f?g*h", "x", "a_b_c_d_e_f_g_h-x.mp3"},
      {"tab\there\nnl", "del\x7f", "tab_here_nl-del_.mp3"},
      {"..", "..", "_.-...mp3"},
      {"...Baby One More Time", "Britney Spears", "_..Baby One More Time-Britney Spears.mp3"},
      {".hidden", "", "_hidden-.mp3"},
      {"a.b", ".x", "a.b-.x.mp3"},
      {"", "", "-.mp3"},
      {"bad\xff\xfe", "ok", "bad__-ok.mp3"},
      // C1 controls, and no C1 control nor ESC through a form that is not UTF-8.
      {"\xc2\x9bm\xc2\x85", "\xc2\x80x", "_m_-_x.mp3"},
      {"\x9bm\xc0\x9b", "\xe0\x80\x9b", "_m__-___.mp3"},
      {"\xc2\xa0no-break", "\xc2\xa9", "\xc2\xa0no-break-\xc2\xa9.mp3"},
      // The bidirectional controls: "abc\u202Egpj.exe" shows as "abcexe.jpg".
      {"abc\u202Egpj.exe", "x", "abc_gpj.exe-x.mp3"},
      {"\u202A\u202B\u202C\u202D", "\u2066\u2067\u2068\u2069", "____-____.mp3"},
      {"\u200Ea\u200F", "\u061C", "_a_-_.mp3"},
      {"עברית", "العربية", "עברית-العربية.mp3"},
      {"珊瑚海 & 屋顶 (Live)", "周杰伦", "珊瑚海 & 屋顶 (Live)-周杰伦.mp3"},
      // Windows' device names, before the first dot and trailing spaces.
      {"nul.txt", "x", "_nul.txt-x.mp3"},
      {"Com1 .remix", "y", "_Com1 .remix-y.mp3"},
      {"AUX.", "", "_AUX.-.mp3"},
      {"conout$.", "z", "_conout$.-z.mp3"},
      {"LPT¹.", "z", "_LPT¹.-z.mp3"},
      {"CON", "PRN", "CON-PRN.mp3"},
      {"COM10.a", "b", "COM10.a-b.mp3"},
      // Trailing dots and spaces are the stem's: ".mp3" ends the name.
      {"晴天. ", "周杰伦 ..", "晴天. -周杰伦 ...mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(player::track_file_name(c.name, c.artist), c.file) << c.name;
  }
}

TEST(TrackFileName, LongNamesFitOnCharacterBoundariesKeepingTheArtist) {
  std::string long_title;
  for (int i = 0; i < 400; ++i) long_title += "晴";  // 1200 bytes
  const std::string file = player::track_file_name(long_title, "周杰伦");
  EXPECT_LE(file.size(), 255u);
  EXPECT_TRUE(is_valid_utf8(file));
  // The ending is 14 bytes: the hyphen, three characters of three bytes, and four for the
  // extension.
  EXPECT_EQ(file.substr(file.size() - 14), "-周杰伦.mp3");

  const std::string both_long = player::track_file_name(long_title, long_title);
  EXPECT_LE(both_long.size(), 255u);
  // Whole characters of three bytes cannot always fill the limit: hyphen and extension leave 250
  // bytes, of which 83 characters take 249.
  EXPECT_GE(both_long.size(), 250u);
  EXPECT_TRUE(is_valid_utf8(both_long));
  EXPECT_EQ(both_long.substr(both_long.size() - 4), ".mp3");
  // The hyphen's offset is the byte length of the title's part, since the title itself has no
  // hyphen.
  EXPECT_GT(both_long.find('-'), 100u) << "the title keeps a fair share";
}

TEST(TrackFileName, NamesFitTheRoomTheFolderLeaves) {
  std::string long_title;
  for (int i = 0; i < 100; ++i) long_title += "晴";
  for (const std::size_t room : {std::size_t{40}, std::size_t{120}}) {
    // In a room of 40 the 14-byte ending leaves 26 bytes, enough for eight title characters.
    const std::string file = player::track_file_name(long_title, "周杰伦", room);
    EXPECT_LE(file.size(), room) << room;
    EXPECT_TRUE(is_valid_utf8(file)) << room;
    EXPECT_EQ(file.substr(file.size() - 14), "-周杰伦.mp3") << room;
    EXPECT_EQ(file.substr(0, 3), "晴") << room;
    // Both extensions are four bytes long, so the same cut stem fits for either file.
    EXPECT_EQ(player::lyrics_file_name(long_title, "周杰伦", room), file.substr(0, file.size() - 4) + ".lrc");
  }
  // Too little room for the artist: the name still ends as a track's.
  const std::string cramped = player::track_file_name(long_title, "周杰伦", 16);
  // The full ending would leave 2 bytes here, less than one title character.
  EXPECT_LE(cramped.size(), 16u);
  EXPECT_EQ(cramped.substr(cramped.size() - 4), ".mp3");
}

TEST(TrackFileName, LyricsGoBesideTheTrackUnderItsNameWithLrc) {
  std::string long_title;
  for (int i = 0; i < 200; ++i) long_title += "晴";
  const struct {
    std::string name;
    std::string artist;
  } cases[] = {
      {"晴天", "周杰伦"},
      {"AC/DC\\混音", "../周杰伦"},
      {"...Baby One More Time", "Britney Spears"},
      {long_title, long_title},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string track = player::track_file_name(c.name, c.artist);
    const std::string lyrics = player::lyrics_file_name(c.name, c.artist);
    EXPECT_EQ(lyrics, track.substr(0, track.size() - 4) + ".lrc") << c.name;
    EXPECT_EQ(lyrics.find('/'), std::string::npos) << c.name;
    EXPECT_LE(lyrics.size(), 255u);
  }
  EXPECT_EQ(player::lyrics_file_name("AC/DC\\混音", "../周杰伦"), "AC_DC_混音-.._周杰伦.lrc");
}

}  // namespace
}  // namespace velmo
