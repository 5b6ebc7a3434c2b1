/*
 * Writes tags to MP3 files in a temporary folder and reads them back, checking the fields, the
 * bytes around them and the failure for a missing file. The fixture gives a path whose file starts
 * out absent, and each test puts its own starting bytes there. A sample set of tags goes in
 * through the writer and is compared field by field with what the reader finds. The sound is
 * compared apart from the tags, so a writer that harmed the frames would show. Picture recognition
 * is tested on bytes alone.
 */
#include "playback/mp3_tags.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "file_helpers.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

using player::Mp3Tags;

// The length 10 is given because the literal holds a zero byte, at which a plain C string would
// end. With the filler and the two closing bytes the picture is 10 + 3000 + 2 = 3012 bytes.
const std::string kJpeg =
    std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(3000, '\x5A') + "\xFF\xD9";

Mp3Tags full_tags() {
  return {.title = "晴天",
          .artist = "周杰伦",
          .album = "叶惠美",
          .track_id = "228908",
          .lyrics = "故事的小黄花\n从出生那年就飘着\n",
          .cover = kJpeg,
          .cover_type = "image/jpeg"};
}

// A tone as the service serves it: MP3 frames, no tag.
std::string tone() { return read_file(std::filesystem::path(standin::tones_folder()) / "tone-262.mp3"); }

bool same_tags(const Mp3Tags& a, const Mp3Tags& b) {
  return a.title == b.title && a.artist == b.artist && a.album == b.album && a.track_id == b.track_id &&
         a.lyrics == b.lyrics && a.cover == b.cover && a.cover_type == b.cover_type;
}

// `file` is built from `folder`, so `folder` has to be declared first.
class Mp3TagsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path file = folder / "track.mp3";
  void write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
};

TEST_F(Mp3TagsTest, EveryFieldIsReadBackFromAnId3v24TagAndTheAudioStaysAsItWas) {
  write(tone());
  player::write_mp3_tags(file, full_tags());
  const std::string bytes = read_file(file);
  // The fourth byte of an ID3v2 header is its major version, here 4.
  ASSERT_TRUE(bytes.starts_with(std::string("ID3\x04", 4))) << "ID3v2.4";
  EXPECT_TRUE(same_tags(player::read_mp3_tags(bytes), full_tags()));
  EXPECT_EQ(audio_of(bytes), tone());
  EXPECT_EQ(player::track_id_of(file), "228908");
}

TEST_F(Mp3TagsTest, WritingAgainLeavesOnlyTheNewTags) {
  // An earlier ID3v2 tag with every frame, and an ID3v1 tag at the end.
  write(tone());
  player::write_mp3_tags(file, full_tags());
  // An ID3v1 tag is 128 bytes: 3 for "TAG" and 125 after it. The title put in is nine characters
  // over nine zeros, so the size stays right.
  std::string id3v1 = "TAG" + std::string(125, '\0');
  id3v1.replace(3, 9, "old title");
  std::ofstream(file, std::ios::binary | std::ios::app) << id3v1;

  const Mp3Tags plain{.title = "新",
                      .artist = "歌手",
                      .album = {},
                      .track_id = "7",
                      .lyrics = {},
                      .cover = {},
                      .cover_type = {}};
  player::write_mp3_tags(file, plain);
  const std::string bytes = read_file(file);
  EXPECT_TRUE(same_tags(player::read_mp3_tags(bytes), plain)) << "no lyrics, cover or album left over";
  EXPECT_EQ(audio_of(bytes), tone()) << "the ID3v1 tag is gone too";
}

TEST_F(Mp3TagsTest, AFileWithoutTheIdTagOrNoFileAtAllHasNoId) {
  const struct {
    const char* what;
    std::optional<std::string> bytes;
  } cases[] = {
      {"no file", std::nullopt},
      {"the listener's own text", std::string("the listener's own file")},
      {"an MP3 without tags", tone()},
      {"an empty file", std::string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a file, and removing one that is not there does no harm.
    std::filesystem::remove(file);
    // An empty string still creates a file, of no bytes, unlike the case that holds no string.
    if (c.bytes) write(*c.bytes);
    EXPECT_EQ(player::track_id_of(file), std::nullopt);
  }
  write(tone());
  player::write_mp3_tags(
      file,
      {.title = "t", .artist = {}, .album = {}, .track_id = {}, .lyrics = {}, .cover = {}, .cover_type = {}});
  EXPECT_EQ(player::track_id_of(file), std::nullopt) << "a tag without the id frame";
}

TEST_F(Mp3TagsTest, AFileThatCannotBeOpenedIsAFailureThatNamesIt) {
  try {
    player::write_mp3_tags(folder / "missing.mp3", full_tags());
    // Reached only if the write returns normally; an exception of another type leaves the test and
    // fails it too.
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("missing.mp3"), std::string::npos) << failure.what();
  }
}

// A start alone is not enough: the two bytes FF D8 open the JPEG sample as well, yet by themselves
// they give no type.
TEST(PictureType, OnlyJpegAndPngBytesArePictures) {
  const struct {
    std::string bytes;
    std::optional<std::string> type;
  } cases[] = {
      {kJpeg, "image/jpeg"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png"},
      {"<!DOCTYPE html><html>", std::nullopt},
      {"GIF89a", std::nullopt},
      {std::string("\xFF\xD8", 2), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(player::picture_type(c.bytes), c.type) << c.bytes;
}

}  // namespace
}  // namespace velmo::testing_support
