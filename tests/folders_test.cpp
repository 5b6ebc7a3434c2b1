// Where the player's folders lie, and what start-up clears from them.
#include "app/core/folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "file_helpers.h"
#include "net/partial_file.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

// Sets environment variables for one test, and puts them back after.
class ScopedEnvironment {
 public:
  // The old value is noted before setenv replaces it; the other way round, the test's own value
  // would be put back at the end.
  void set(const char* name, const std::string& value) {
    remember(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    unsetenv(name);
  }
  // A saved nullopt means the variable did not exist, so it is removed again and not left behind
  // as an empty string.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // Only the first call for a name records anything. After set("HOME", a) and set("HOME", b) the
  // map still holds the value from before the test. The text is copied because a later setenv may
  // invalidate the pointer getenv returned.
  void remember(const char* name) {
    if (saved_.count(name)) return;
    const char* value = std::getenv(name);
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// An empty string counts as absent on both sides: "" with "/home/b" gives "/home/b", and "" with
// "" gives no home at all.
TEST(Folders, HomeFolderFromTheVariableElseTheAccount) {
  const struct {
    const char* variable;
    const char* account;
    std::optional<std::string> home;
  } cases[] = {
      {"/home/a", "/home/b", "/home/a"}, {nullptr, "/home/b", "/home/b"}, {"", "/home/b", "/home/b"},
      {nullptr, nullptr, std::nullopt},  {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(home_folder(c.variable, c.account), c.home) << (c.variable ? c.variable : "(unset)");
  }
}

TEST(Folders, NamesThatAreNotUtf8KeepTheirBytes) {
  TempFolder root;
  // The byte E9 starts a three-byte sequence in UTF-8, but here the string or a slash follows it,
  // so the path is not valid UTF-8. Comparing native() checks the raw bytes, with no conversion
  // between.
  const std::string odd = root.path().string() + "/caf\xe9";
  const struct {
    const char* what;
    std::string home;
    std::optional<std::string> cache_home;
    std::filesystem::path cache;
    std::filesystem::path downloads;
  } cases[] = {
      {"home", odd, std::nullopt, odd + "/.cache/music_back_file", odd + "/Music/Download music"},
      {"cache home", root.path().string(), odd + "/cache", odd + "/cache/music_back_file",
       root.path().string() + "/Music/Download music"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one case's variables are restored before the next sets its own.
    ScopedEnvironment environment;
    environment.set("HOME", c.home);
    environment.set("XDG_CONFIG_HOME", root.path().string() + "/config");
    if (c.cache_home) {
      environment.set("XDG_CACHE_HOME", *c.cache_home);
    } else {
      // Without this, a value inherited from the shell would hide the fallback to .cache under the
      // home folder.
      environment.unset("XDG_CACHE_HOME");
    }
    const Folders folders = player_folders();
    EXPECT_EQ(folders.playback_cache.native(), c.cache.native()) << c.what;
    EXPECT_EQ(folders.downloads.native(), c.downloads.native()) << c.what;
  }
}

TEST(Folders, OnlyTheTransfersOwnLeftoversAreRemoved) {
  TempFolder folder;
  const std::string leftover = ".velmo-0123456789abcdef.part";
  // Shows that the name to be removed is recognised at all. The kept names then miss the pattern
  // narrowly: letters that are not hex digits, capitals, no leading dot, or a further suffix.
  ASSERT_TRUE(net::is_partial_file_name(leftover));
  const std::set<std::string> kept = {"晴天-周杰伦.mp3", ".velmo-notes.part", ".velmo-0123456789ABCDEF.part",
                                      "velmo-0123456789abcdef.part", ".velmo-0123456789abcdef.part.mp3"};
  for (const std::string& name : kept) std::ofstream(folder / name) << "x";
  std::ofstream(folder / leftover) << "half a track";

  net::remove_leftover_partial_files(folder.path());
  EXPECT_EQ(files_in(folder.path()), kept);
  net::remove_leftover_partial_files(folder / "missing");  // no folder yet: nothing to do
}

TEST(Folders, APartialFileStillBeingWrittenIsNoLeftover) {
  // As another running player's save would be, seen by this one's start-up.
  TempFolder folder;
  // This object has to outlive the clean-up and the check below, since the test is about a file
  // whose writer still holds it.
  net::PartialFile running(folder / "晴天-周杰伦.mp3");
  ASSERT_GE(std::fputs("the first half", running.file()), 0);
  net::remove_leftover_partial_files(folder.path());
  EXPECT_TRUE(std::filesystem::exists(running.path()));
}

}  // namespace
}  // namespace velmo::testing_support
