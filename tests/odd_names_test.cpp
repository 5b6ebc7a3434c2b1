// Titles and artists as the real service writes them at its oddest: too long
// for a file name, hidden by a leading dot, holding controls or HTML
// character references.
#include <QLabel>
#include <QPushButton>

#include "app/lyrics/lyrics_files.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The tests address these tracks by position, so row 0 is id 801 and row 4 is id 805; a new track
// belongs at the end. They share the album 怪名, which is the keyword the fixture searches for.
std::vector<standin::CatalogueTrack> odd_catalogue() {
  return {
      {801, repeated("长", 100), "周杰伦", "怪名", 4, "tone-262.mp3"},
      {802, "...Baby One More Time", "Britney Spears", "怪名", 4, "tone-392.mp3"},
      {803, "abc\u202Edef\nghi", "x\u200Fy\u2066z\u2069", "怪名", 4, "tone-523.mp3"},
      {804, "Tom &amp; Jerry&#39;s&nbsp;Song &#x4E2D;", "A&lt;B&gt; &bogus; &amp", "怪名", 4, "tone-659.mp3"},
      // A terminal's commands: the clipboard (OSC 52), colours, a line break
      // and a C1 CSI.
      {805, "\x1b]52;c;aGk=\x07\x1b[31m红\x1b[0m", "x\nvelmo-player: forged\xc2\x9bm", "怪名", 4,
       "tone-784.mp3"},
  };
}

class OddNamesTest : public PlaybackTest {
 protected:
  OddNamesTest() {
    state.lyrics.enabled = true;  // kept beside the track under its name
    point_client_at(odd_service.host());
    search("怪名");
  }
  // Builds the expected name from the results' raw title and artist, not from the row's text,
  // which is cleaned for display and can differ.
  std::string file_name_of(int row) const {
    return player::track_file_name(state.results->kuwo_name(row), state.results->kuwo_artist(row));
  }
  std::string lyrics_name_of(int row) const {
    return player::lyrics_file_name(state.results->kuwo_name(row), state.results->kuwo_artist(row));
  }
  // Saves once the lyrics are there too, so that they are saved beside it.
  void play_and_save(int row) {
    // Saving as soon as the track is there could miss the lyrics, so both conditions are awaited.
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    double_click_row(row);
    ASSERT_TRUE(wait_until([this] { return player::live_workers() == 0 && state.lyrics.known; }));
    ASSERT_TRUE(save_and_wait());
  }

  standin::StandIn odd_service{odd_catalogue()};
};

// The title is 100 characters of 3 bytes, 300 bytes in all, so it cannot fit in 255 bytes even
// before the artist and the extension are added.
TEST_F(OddNamesTest, LongTitlePlaysAndSavesUnderItsShortenedName) {
  ASSERT_EQ(rows().size(), 5);
  const std::string name = file_name_of(0);
  ASSERT_LE(name.size(), 255u);
  play_and_save(0);
  const std::set<std::string> cached = {name, kept_lyrics_file({}, state.current->rid).string()};
  EXPECT_TRUE(wait_until([&] { return files_in(state.folders.playback_cache) == cached; }))
      << "the lyrics are kept beside it under its id";
  EXPECT_EQ(files_in(state.folders.downloads), (std::set<std::string>{name, lyrics_name_of(0)}))
      << "and saved beside it under its name";
  EXPECT_EQ(boxes.size(), 1u) << output.failures();
}

TEST_F(OddNamesTest, LeadingDotDoesNotHideTheSavedFile) {
  play_and_save(1);
  // Only the first dot is replaced: "...Baby" becomes "_..Baby".
  EXPECT_EQ(files_in(state.folders.downloads),
            std::set<std::string>(
                {"_..Baby One More Time-Britney Spears.mp3", "_..Baby One More Time-Britney Spears.lrc"}));
}

TEST_F(OddNamesTest, ControlsInANameAreNotShownButKept) {
  // The direction marks U+202E, U+200F, U+2066 and U+2069 vanish from the row, while the line
  // break becomes a blank so that "def" and "ghi" stay apart.
  EXPECT_EQ(rows()[2], QString::fromUtf8("歌曲:abcdef ghi  歌手:xyz"));
  double_click_row(2);
  EXPECT_EQ(now_song(state), "abcdef ghi-xyz");
  EXPECT_EQ(state.results->kuwo_name(2), "abc\u202Edef\nghi") << "the data stays as received";
  EXPECT_EQ(rows()[0], QString::fromStdString("歌曲:" + repeated("长", 100) + "  歌手:周杰伦"))
      << "text without them is shown as it is";
}

TEST_F(OddNamesTest, TerminalCommandsInANameReachNoLineOfOutput) {
  play_and_save(4);
  const std::string written = output.diagnostics() + output.failures();
  // Each control byte is written as a backslash, "x" and two hex digits, so the line break in the
  // artist cannot start a line that looks like the player's own. The character 红 passes unchanged.
  EXPECT_NE(written.find("\\x1b]52;c;aGk=\\x07\\x1b[31m红\\x1b[0m 805 x\\x0avelmo-player: forged\\xc2\\x9bm"),
            std::string::npos)
      << "the search's line shows the name escaped:\n"
      << written;
  // A C0 control but the line's end, DEL, or a C1 control (U+0080 to U+009F).
  std::size_t control = std::string::npos;
  for (std::size_t i = 0; i < written.size() && control == std::string::npos; ++i) {
    const auto byte = static_cast<unsigned char>(written[i]);
    const auto next = i + 1 < written.size() ? static_cast<unsigned char>(written[i + 1]) : 0;
    // U+0080 to U+009F are encoded as C2 followed by 80 to 9F. So C2 9B is caught, but C2 A0, a
    // no-break space, is not. A C2 that ends the text counts as a control, since `next` is then 0.
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next < 0xA0)) control = i;
  }
  EXPECT_EQ(control, std::string::npos) << written;
  EXPECT_EQ(output.failure_lines().size(), 0u) << output.failures();
  // One "_" stands for each character, not each byte: the adjacent 07 and 1B give "__", but the
  // two-byte C2 9B gives a single "_". The colon is replaced too.
  EXPECT_EQ(files_in(state.folders.downloads),
            std::set<std::string>({"_]52;c;aGk=__[31m红_[0m-x_velmo-player_ forged_m.mp3",
                                   "_]52;c;aGk=__[31m红_[0m-x_velmo-player_ forged_m.lrc"}))
      << "no control in the saved file's name, a C1 control neither";
}

TEST_F(OddNamesTest, HtmlCharacterReferencesBecomeTheirCharacters) {
  // Named, decimal and hexadecimal references are decoded. The unknown "&bogus;" and the "&amp"
  // without its semicolon stay as they came.
  EXPECT_EQ(rows()[3], QString::fromUtf8("歌曲:Tom & Jerry's\u00A0Song 中  歌手:A<B> &bogus; &amp"));
  play_and_save(3);
  EXPECT_EQ(now_song(state), QString::fromUtf8("Tom & Jerry's\u00A0Song 中-A<B> &bogus; &amp"));
  // The name is made safe after decoding: "&lt;B&gt;" is first "<B>" and then "_B_", while "&" and
  // ";" may stay in a file name.
  EXPECT_EQ(files_in(state.folders.downloads),
            std::set<std::string>({"Tom & Jerry's\u00A0Song 中-A_B_ &bogus; &amp.mp3",
                                   "Tom & Jerry's\u00A0Song 中-A_B_ &bogus; &amp.lrc"}));
}

TEST_F(OddNamesTest, FolderWhereTheCacheFileBelongsIsRefusedAndKept) {
  // A folder takes the very path the cached track needs. The file in it shows afterwards that the
  // folder was neither replaced nor emptied.
  const std::filesystem::path blocker = state.folders.playback_cache / file_name_of(1);
  std::filesystem::create_directories(blocker);
  std::ofstream(blocker / "inside") << "x";
  output.clear();
  double_click_row(1);
  ASSERT_TRUE(wait_until([this] { return player::live_workers() == 0 && state.lyrics.kept == 1; }));
  EXPECT_EQ(output.failure_lines().size(), 1u) << output.failures();
  EXPECT_TRUE(std::filesystem::exists(blocker / "inside"));
  EXPECT_EQ(track_files_in(state.folders.playback_cache), std::set<std::string>{file_name_of(1)})
      << "nothing hidden left";
}

}  // namespace
}  // namespace velmo::testing_support
