// A track's Chinese title as Windows sees it: the cache file, the saved MP3
// and its .lrc are joined from UTF-8 the way the player joins them, created,
// and then listed by Windows' own wide-character calls, which must find the
// six Chinese characters, not the fifteen bytes that spell them in UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "playback/track_file_name.h"
#include "support/files.h"
#include "support/paths.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

const std::string kTitle = "\xE6\x99\xB4\xE5\xA4\xA9";               // 晴天
const std::string kArtist = "\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6";  // 周杰伦

std::vector<std::wstring> names_in(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());  // in no set order under Wine
  return names;
}

TEST(WindowsPaths, TheTrackAndItsLyricsCarryTheirChineseNames) {
  TempFolder folder;
  // The profile's folder may have a Chinese name too.
  const std::filesystem::path music = folder.path() / path_from_utf8("\xE9\x9F\xB3\xE4\xB9\x90");  // 音乐
  std::filesystem::create_directories(music);
  for (const std::string& name :
       {player::track_file_name(kTitle, kArtist), player::lyrics_file_name(kTitle, kArtist)}) {
    std::FILE* file = open_file(music / path_from_utf8(name), "wb");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
  }

  EXPECT_EQ(names_in(folder.path()), std::vector<std::wstring>{L"\u97F3\u4E50"});
  EXPECT_EQ(names_in(music), (std::vector<std::wstring>{L"\u6674\u5929-\u5468\u6770\u4F26.lrc",
                                                        L"\u6674\u5929-\u5468\u6770\u4F26.mp3"}));
  // And back to the UTF-8 the player shows and reports.
  EXPECT_EQ(utf8_from_path(music / L"\u6674\u5929-\u5468\u6770\u4F26.mp3"),
            utf8_from_path(folder.path()) + "\\\xE9\x9F\xB3\xE4\xB9\x90\\" + kTitle + "-" + kArtist + ".mp3");
}

// Names Windows would refuse or turn into a device still save, and a folder
// deep enough that the whole path would pass MAX_PATH gets a name that fits.
TEST(WindowsPaths, NamesWindowsRefusesStillSave) {
  TempFolder folder;
  std::string long_title;
  for (int i = 0; i < 100; ++i) long_title += kTitle;
  const std::filesystem::path deep =
      folder.path() / std::string(60, 'a') / std::string(60, 'b') / std::string(60, 'c');
  const struct {
    std::string name;
    std::string artist;
    std::filesystem::path folder;
  } cases[] = {
      {"NUL.txt", kArtist, folder.path()},  {"con .x", "", folder.path()},
      {"COM1.", "LPT1", folder.path()},     {kTitle + ". ", kArtist + " ..", folder.path()},
      {long_title, kArtist, folder.path()}, {long_title, kArtist, deep},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(c.folder);
    const std::filesystem::path file = player::track_file_in(c.folder, c.name, c.artist);
    EXPECT_LE(file.native().size(), MAX_PATH - 1u) << c.name;
    std::FILE* written = open_file(file, "wb");
    ASSERT_NE(written, nullptr) << utf8_from_path(file);
    std::fputs("ID3", written);
    std::fclose(written);
    const std::vector<std::wstring> names = names_in(c.folder);
    EXPECT_NE(std::find(names.begin(), names.end(), file.filename().native()), names.end()) << c.name;
    EXPECT_EQ(std::filesystem::file_size(file), 3u) << c.name;
    std::filesystem::remove(file);
  }
  EXPECT_EQ(player::track_file_in(deep, long_title, kArtist).filename().native().substr(0, 2),
            L"\u6674\u5929")
      << "the title begins the shortened name";
}

}  // namespace
}  // namespace velmo::testing_support
