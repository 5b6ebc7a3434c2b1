// The player's two Windows folders: on their drives, holding Chinese names,
// filled and cleared as the player does. Under Wine both drives lie in the
// build tree's prefix; on a machine where the player has run, the folders
// are its own and the test leaves them alone.
#include "app/core/windows_folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../file_helpers.h"
#include "net/partial_file.h"

namespace velmo {
namespace {

void arrive(const std::filesystem::path& destination, net::Durability durability) {
  std::filesystem::create_directories(destination.parent_path());
  net::PartialFile partial(destination);
  std::fputs("ID3 track", partial.file());
  partial.commit(durability);
}

TEST(WindowsFolders, TheCacheOnCAndTheDownloadsOnD) {
  const std::filesystem::path cache(kWindowsPlaybackCache);
  const std::filesystem::path downloads(kWindowsDownloads);
  EXPECT_TRUE(cache.is_absolute());
  EXPECT_EQ(cache.root_path(), L"C:\\");
  EXPECT_EQ(cache.filename(), L"music_back_file");
  EXPECT_TRUE(downloads.is_absolute());
  EXPECT_EQ(downloads.root_path(), L"D:\\");
  EXPECT_EQ(downloads.filename(), L"Download music");
}

TEST(WindowsFolders, TracksArriveUnderTheirChineseNamesAndTheCacheIsCleared) {
  const std::filesystem::path cache(kWindowsPlaybackCache);
  const std::filesystem::path downloads(kWindowsDownloads);
  if (std::filesystem::exists(cache) || std::filesystem::exists(downloads)) {
    GTEST_SKIP() << "the player's own folders are here";
  }
  const std::filesystem::path track = std::u8string(u8"晴天-周杰伦.mp3");

  arrive(cache / track, net::Durability::cache);
  EXPECT_EQ(testing_support::read_file(cache / track), "ID3 track");
  std::filesystem::remove_all(cache);  // as start-up clears it
  EXPECT_FALSE(std::filesystem::exists(cache));

  arrive(downloads / track, net::Durability::keep);
  arrive(downloads / track, net::Durability::keep);  // saved again: replaced
  EXPECT_EQ(testing_support::read_file(downloads / track), "ID3 track");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads), {}), 1);
  std::filesystem::remove_all(downloads);
}

}  // namespace
}  // namespace velmo
