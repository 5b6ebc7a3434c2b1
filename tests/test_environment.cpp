#include "test_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmo::testing_support {

namespace {
std::filesystem::path home_folder() {
  return std::filesystem::temp_directory_path() / ("velmo-test-home-" + std::to_string(getpid()));
}
}  // namespace

IsolatedEnvironment::IsolatedEnvironment() {
  const std::filesystem::path home = home_folder();
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // No session bus but those the tests start: a player under test would
  // otherwise show among the desktop's media players.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-session-bus").string()).c_str(), 1);
  // The sound tests ask for SDL's disk driver, which writes what would be
  // heard into this process's own file.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_DISKAUDIOFILE", (home / "sound.raw").c_str(), 1);
}

IsolatedEnvironment::~IsolatedEnvironment() {
  std::error_code ignored;
  std::filesystem::remove_all(home_folder(), ignored);
}

}  // namespace velmo::testing_support
