// The environment a player started as a child process runs in: its folders
// under the test's own home, Qt's offscreen platform, an audio driver that
// reaches no sound card, and the stand-in service.
#pragma once

#include <map>
#include <string>

#include "temp_folder.h"

namespace velmo::testing_support {

// Where the child's sound goes.
enum class ChildSound {
  silent,   // SDL's dummy driver
  to_file,  // SDL's disk driver, writing what would be heard into home/sound.raw
};

// An address where no service listens, for a player that must not reach one.
inline constexpr const char* kNoService = "127.0.0.1:1";

// Everything under `home` (made here where a folder must exist), talking to
// the service at `service_host`. The rest of the test process's own
// environment, itself isolated, is inherited on top of this.
std::map<std::string, std::string> player_environment(const TempFolder& home, const std::string& service_host,
                                                      ChildSound sound = ChildSound::silent);

}  // namespace velmo::testing_support
