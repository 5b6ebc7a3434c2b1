/*
 * Finds the account's roaming, local and music folders and builds the player's four paths below
 * them. Each folder is asked of the shell first and of an environment variable second; if neither
 * gives one, the exception leaves no partial result. The player's own subfolders are only named
 * here, not created.
 */
#include "app/core/windows_folders.h"

// windows.h first: the shell's headers need its definitions.
#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velmo {

namespace {

namespace fs = std::filesystem;

std::wstring environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value == nullptr ? std::wstring() : std::wstring(value);
}

// The shell creates the folder when the account has none yet (a fresh
// profile may lack Music).
fs::path known_folder(const KNOWNFOLDERID& id, const wchar_t* variable, const wchar_t* below,
                      const char* what) {
  PWSTR found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &found);
  fs::path folder;
  if (SUCCEEDED(result) && found != nullptr) folder = found;
  // Freed whether or not the call succeeded, as the shell asks; `folder` holds its own copy by
  // now.
  CoTaskMemFree(found);
  if (!folder.empty()) return folder;
  const std::wstring from_environment = environment(variable);
  if (from_environment.empty()) {
    throw std::runtime_error(std::string("the shell knows no ") + what + " folder and %" +
                             fs::path(variable).string() + "% is not set");
  }
  // `below` is what the variable lacks: C:\Users\me becomes C:\Users\me\Music, while %APPDATA% is
  // already the folder. Joining an empty part would add a trailing separator.
  return *below == L'\0' ? fs::path(from_environment) : fs::path(from_environment) / below;
}

}  // namespace

WindowsFolders windows_folders() {
  const fs::path roaming = known_folder(FOLDERID_RoamingAppData, L"APPDATA", L"", "AppData");
  const fs::path local = known_folder(FOLDERID_LocalAppData, L"LOCALAPPDATA", L"", "local AppData");
  const fs::path music = known_folder(FOLDERID_Music, L"USERPROFILE", L"Music", "Music");
  return {roaming / L"velmo" / L"settings.ini", local / L"velmo" / L"music_back_file",
          music / L"Download music", roaming / L"velmo" / L"library.db"};
}

}  // namespace velmo
