// Paths from UTF-8 text: every script survives the way there and back, and a
// file created under such a path is listed under that very name.
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "support/files.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

// UTF-8 spelled out in bytes: the test reads the same on any compiler's
// source encoding.
const std::string kChinese =
    "\xE6\x99\xB4\xE5\xA4\xA9-\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6.mp3";  // 晴天-周杰伦.mp3

struct Name {
  const char* what;
  std::string utf8;
};

// gtest names the case by this rather than by its bytes.
void PrintTo(const Name& name, std::ostream* out) { *out << name.what; }

class PathsTest : public ::testing::TestWithParam<Name> {};

TEST_P(PathsTest, TheNameComesBackAsItWasGiven) {
  const std::string& name = GetParam().utf8;
  EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name);
}

TEST_P(PathsTest, AFileJoinedUnderTheNameIsListedUnderIt) {
  TempFolder folder;
  const std::string& name = GetParam().utf8;
  std::FILE* file = open_file(folder.path() / path_from_utf8(name), "wb");
  ASSERT_NE(file, nullptr) << name;
  std::fclose(file);

  const std::filesystem::path listed = std::filesystem::directory_iterator(folder.path())->path();
  EXPECT_EQ(utf8_from_path(listed.filename()), name);
  // The system's own reading of the name agrees: one character per character.
  EXPECT_TRUE(listed.filename().u8string() == std::u8string(name.begin(), name.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathsTest,
    ::testing::Values(Name{"Chinese", kChinese},
                      Name{"Japanese", "\xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86.lrc"},
                      Name{"accented", "Caf\xC3\xA9 del Mar-Beyonc\xC3\xA9.mp3"},
                      // Outside the BMP: two UTF-16 units on Windows.
                      Name{"emoji", "\xF0\x9F\x8E\xB5 tune.mp3"}, Name{"ASCII", "Yesterday-The Beatles.mp3"}),
    [](const ::testing::TestParamInfo<Name>& info) { return std::string(info.param.what); });

#ifndef _WIN32
// On Linux a path is bytes: a folder whose name is not UTF-8 (a home folder
// made under another locale) is kept as it is, not replaced by U+FFFD.
TEST(Paths, BytesThatAreNotUtf8StayOnLinux) {
  const std::string latin1 = "/home/m\xFCller";
  EXPECT_EQ(path_from_utf8(latin1).native(), latin1);
  EXPECT_EQ(utf8_from_path(std::filesystem::path(latin1)), latin1);
}
#endif

}  // namespace
}  // namespace velmo::testing_support
