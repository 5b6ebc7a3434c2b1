// The player's Windows folders: under the account's roaming AppData (the
// settings), its local AppData (the cache) and its Music folder (saves), in
// a profile folder whose name is Chinese, and tracks arrive there under
// their Chinese names. The profile is a temporary folder the test redirects
// the account's folders to.
#include "app/core/windows_folders.h"

#include "app/core/playback_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../file_helpers.h"
#include "net/partial_file.h"
#include "temp_folder.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Points the account's shell folders at `profile` for as long as it lives,
// as a folder redirection does: through the registry the shell reads them
// from. Under Wine that registry is the build tree's prefix's own.
class ProfileFolders {
 public:
  explicit ProfileFolders(const fs::path& profile) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                    nullptr);
    point(L"AppData", profile / L"AppData\\Roaming");
    point(L"Local AppData", profile / L"AppData\\Local");
    point(L"My Music", profile / L"Music");
  }
  ~ProfileFolders() {
    for (const auto& [name, value] : kept_) {
      if (value.empty()) {
        RegDeleteValueW(key_, name);
      } else {
        write(name, value);
      }
    }
    RegCloseKey(key_);
  }
  ProfileFolders(const ProfileFolders&) = delete;
  ProfileFolders& operator=(const ProfileFolders&) = delete;

 private:
  static constexpr const wchar_t* kShellFolders =
      LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders)";

  void point(const wchar_t* name, const fs::path& folder) {
    wchar_t old[MAX_PATH * 2] = {};
    DWORD size = sizeof old;
    const bool had = RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                  nullptr, old, &size) == ERROR_SUCCESS;
    kept_.emplace_back(name, had ? std::wstring(old) : std::wstring());
    fs::create_directories(folder);
    write(name, folder.native());
  }
  void write(const wchar_t* name, const std::wstring& value) {
    RegSetValueExW(key_, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

  HKEY key_ = nullptr;
  std::vector<std::pair<const wchar_t*, std::wstring>> kept_;
};

void arrive(const fs::path& destination, net::Durability durability) {
  fs::create_directories(destination.parent_path());
  net::PartialFile partial(destination);
  std::fputs("ID3 track", partial.file());
  partial.commit(durability);
}

TEST(WindowsFolders, InTheAccountsAppDataAndMusicFoldersOfAChineseProfile) {
  testing_support::TempFolder temp;
  const fs::path profile = temp.path() / L"\u7528\u6237";  // 用户
  const ProfileFolders pointed(profile);
  const WindowsFolders folders = windows_folders();

  EXPECT_EQ(folders.settings_file, profile / L"AppData\\Roaming\\velmo\\settings.ini");
  EXPECT_EQ(folders.playback_cache, profile / L"AppData\\Local\\velmo\\music_back_file");
  EXPECT_EQ(folders.downloads.filename(), L"Download music");
  EXPECT_EQ(folders.downloads.parent_path().parent_path(), profile);

  const fs::path track = std::u8string(u8"晴天-周杰伦.mp3");
  arrive(folders.playback_cache / track, net::Durability::cache);
  EXPECT_EQ(testing_support::read_file(folders.playback_cache / track), "ID3 track");
  arrive(folders.downloads / track, net::Durability::keep);
  arrive(folders.downloads / track, net::Durability::keep);  // saved again: replaced
  EXPECT_EQ(testing_support::read_file(folders.downloads / track), "ID3 track");
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.downloads), {}), 1);
}

// Two players of one account: the second finds the first's cache folder
// held and takes the next, whose name keeps the profile's Chinese.
TEST(WindowsFolders, ARunningPlayersCacheFolderIsHeld) {
  testing_support::TempFolder temp;
  const fs::path usual = temp.path() / L"\u7528\u6237" / L"music_back_file";
  const CacheClaim first = claim_playback_cache(usual, temp.path());
  const CacheClaim second = claim_playback_cache(usual, temp.path());
  EXPECT_EQ(first.folder, usual);
  EXPECT_EQ(second.folder, temp.path() / L"\u7528\u6237" / L"music_back_file-2");
  EXPECT_FALSE(first.moved_because);
  EXPECT_FALSE(second.moved_because);
}

}  // namespace
}  // namespace velmo
