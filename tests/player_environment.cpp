/*
 * Builds the variables a child player starts with: its folders all lie under the given home, and
 * the sound choice picks SDL's driver.
 */
#include "player_environment.h"

#include <filesystem>

namespace velmo::testing_support {

std::map<std::string, std::string> player_environment(const TempFolder& home, const std::string& service_host,
                                                      ChildSound sound) {
  // The runtime folder must exist and be the user's alone, or Qt complains.
  std::filesystem::create_directories(home / "runtime");
  // Replaces the mode instead of adding to it, so group and other bits left by the umask go and
  // the folder ends as 0700.
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  return {{"HOME", home.path()},
          {"XDG_CACHE_HOME", home / "cache"},
          {"XDG_CONFIG_HOME", home / "config"},
          {"XDG_DATA_HOME", home / "data"},
          {"XDG_RUNTIME_DIR", home / "runtime"},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"SDL_AUDIODRIVER", sound == ChildSound::to_file ? "disk" : "dummy"},
          {"SDL_DISKAUDIOFILE", home / "sound.raw"},
          {"VELMO_SERVICE_HOST", service_host}};
}

}  // namespace velmo::testing_support
