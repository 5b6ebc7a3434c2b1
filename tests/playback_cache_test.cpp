// The claim on a playback cache folder, as two players of one account make
// it: within one process two claims are as two players (an flock belongs to
// the open file, not the process).
#include "app/core/playback_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

namespace fs = std::filesystem;

// A cache cleaner: every file under `root` goes, folders stay.
void delete_every_file(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.push_back(entry.path());
  }
  for (const fs::path& file : files) fs::remove(file);
}

TEST(PlaybackCache, ARunningPlayersFolderStaysItsOwnWhateverHappensBeside) {
  const struct {
    const char* what;
    std::function<void(const fs::path& cache_home)> meanwhile;
  } cases[] = {
      {"nothing", [](const fs::path&) {}},
      // In the field a cleaner deleted music_back_file.lock while the first
      // player ran; the second then emptied the first's tracks.
      {"a cleaner deletes every file", delete_every_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder home;
    const fs::path usual = home / "cache" / "music_back_file";
    const CacheClaim first = claim_playback_cache(usual, home / "fallback");
    ASSERT_EQ(first.folder, usual);
    empty_playback_cache(first.folder);
    std::ofstream(first.folder / "晴天-周杰伦.mp3") << "ID3";

    c.meanwhile(home / "cache");
    const CacheClaim second = claim_playback_cache(usual, home / "fallback");
    EXPECT_EQ(second.folder, home / "cache" / "music_back_file-2");
    EXPECT_FALSE(second.moved_because);
  }
}

TEST(PlaybackCache, EmptyingLeavesTheFolderEmptyWhateverItHeld) {
  const struct {
    const char* what;
    std::function<void(const fs::path& cache)> fill;
  } cases[] = {
      {"absent", [](const fs::path&) {}},
      {"empty", [](const fs::path& cache) { fs::create_directories(cache); }},
      {"full",
       [](const fs::path& cache) {
         fs::create_directories(cache / "nested");
         std::ofstream(cache / "晴天-周杰伦.mp3") << "ID3";
         std::ofstream(cache / "nested" / "b.mp3") << "ID3";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder home;
    const fs::path cache = home / "music_back_file";
    c.fill(cache);
    empty_playback_cache(cache);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
  }
}

}  // namespace
}  // namespace velmo::testing_support
