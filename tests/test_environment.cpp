#include "test_environment.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmo::testing_support {

namespace {

int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

std::filesystem::path home_folder() {
  return std::filesystem::temp_directory_path() / ("velmo-test-home-" + std::to_string(process_id()));
}

// setenv, or on Windows (which has no setenv) its equivalent.
void set_variable(const char* name, const std::string& value, bool replace = true) {
#ifdef _WIN32
  if (replace || std::getenv(name) == nullptr) _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), replace ? 1 : 0);
#endif
}

}  // namespace

IsolatedEnvironment::IsolatedEnvironment() {
  const std::filesystem::path home = home_folder();
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  set_variable("HOME", home.string());
  set_variable("XDG_CACHE_HOME", (home / "cache").string());
  set_variable("XDG_CONFIG_HOME", (home / "config").string());
  set_variable("XDG_DATA_HOME", (home / "data").string());
  set_variable("XDG_RUNTIME_DIR", (home / "runtime").string());
  set_variable("QT_QPA_PLATFORM", "offscreen");
  // No session bus but those the tests start: a player under test would
  // otherwise show among the desktop's media players.
  set_variable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-session-bus").string());
  // The sound tests ask for SDL's disk driver, which writes what would be
  // heard into this process's own file.
  set_variable("SDL_AUDIODRIVER", "dummy", false);
  set_variable("SDL_DISKAUDIOFILE", (home / "sound.raw").string());
}

IsolatedEnvironment::~IsolatedEnvironment() {
  std::error_code ignored;
  std::filesystem::remove_all(home_folder(), ignored);
}

}  // namespace velmo::testing_support
