// Players started beside each other with the same home folder, and a home
// folder that cannot be written: each runs as if alone. The play probe
// searches and plays row 0 at start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "file_helpers.h"
#include "player_environment.h"
#include "player_lines.h"
#include "polling.h"
#include "standin.h"
#include "temp_folder.h"
#include "tone_detector.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

const standin::CatalogueTrack& row_0() { return standin::default_catalogue()[0]; }

// The environment of one of the players that share `home`: its runtime
// folder and its sound file its own.
std::map<std::string, std::string> instance_environment(const TempFolder& home,
                                                        const std::filesystem::path& runtime,
                                                        const std::filesystem::path& sound,
                                                        const std::string& service_host) {
  auto environment = player_environment(home, service_host, ChildSound::to_file);
  environment["XDG_RUNTIME_DIR"] = runtime;
  environment["SDL_DISKAUDIOFILE"] = sound;
  return environment;
}

bool mp3_completed(const standin::StandIn& service, std::int64_t rid) {
  for (const std::int64_t done : service.completed_mp3s()) {
    if (done == rid) return true;
  }
  return false;
}

TEST(InstancesTest, ASecondPlayerLeavesTheFirstsTrackPlayingToItsEnd) {
  TempFolder home;
  standin::StandIn service;
  const std::string bytes = service.mp3_bytes(row_0().rid);
  service.set_mp3_pace(row_0().rid, bytes.size() / 3);  // three seconds on the way
  std::filesystem::create_directories(home / "first");
  std::filesystem::create_directories(home / "second");
  std::filesystem::create_directories(home / "runtime");
  ChildProcess first(VELMO_PLAYER_PROBE_PATH,
                     instance_environment(home, home / "runtime", home / "first.raw", service.host()),
                     home / "first", {"play"});
  ASSERT_TRUE(poll_until([&] { return heard_tone(home / "first.raw") == tone_frequency(row_0()); }))
      << first.standard_error();

  // Started while the first's track still arrives.
  ChildProcess second(VELMO_PLAYER_PATH,
                      instance_environment(home, home / "runtime", home / "second.raw", service.host()),
                      home / "second");
  ASSERT_TRUE(poll_until([&] { return std::filesystem::is_directory(home / "cache" / "music_back_file-2"); }))
      << second.standard_error();
  EXPECT_FALSE(mp3_completed(service, row_0().rid)) << "the first's download was over too soon";

  ASSERT_TRUE(poll_until([&] { return mp3_completed(service, row_0().rid); }));
  const std::filesystem::path cache_file =
      home / "cache" / "music_back_file" / (row_0().name + "-" + row_0().artist + ".mp3");
  EXPECT_TRUE(poll_until([&] { return std::filesystem::exists(cache_file); })) << first.standard_error();
  EXPECT_EQ(read_file(cache_file), bytes);
  // The tone plays to its end, then falls silent by itself.
  EXPECT_TRUE(poll_until([&] { return heard_tone(home / "first.raw") == 0; })) << first.standard_error();
  EXPECT_EQ(first.standard_error().find("velmo-player: "), std::string::npos) << first.standard_error();
  EXPECT_FALSE(first.wait_for_exit(0ms).has_value());
  EXPECT_FALSE(second.wait_for_exit(0ms).has_value()) << second.standard_error();
}

TEST(InstancesTest, AReadOnlyHomeStillSearchesAndPlays) {
  TempFolder home;
  TempFolder runtime;
  standin::StandIn service;
  std::filesystem::create_directories(home / "out");
  // The home folder is made read-only in a mount namespace of the player's own.
  const std::string read_only_home =
      "mount --bind \"$HOME\" \"$HOME\" && mount -o remount,bind,ro \"$HOME\" && exec \"$0\" \"$@\"";
  ChildProcess player("unshare",
                      instance_environment(home, runtime.path(), runtime / "sound.raw", service.host()),
                      home / "out", {"-rm", "sh", "-c", read_only_home, VELMO_PLAYER_PROBE_PATH, "play"});
  const int tone = tone_frequency(row_0());
  const bool heard = poll_until([&] { return heard_tone(runtime / "sound.raw") == tone; });
  if (!heard && player.standard_error().find("unshare") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace here: " << player.standard_error();
  }
  EXPECT_TRUE(heard) << player.standard_error();
  EXPECT_FALSE(player.wait_for_exit(0ms).has_value());

  // One line of the player's own says where the cache went, one that the
  // listener's lists cannot be kept; that is all.
  const std::vector<std::string> lines = player_lines(player.standard_error());
  ASSERT_EQ(lines.size(), 2u) << player.standard_error();
  EXPECT_EQ(lines[1].rfind("velmo-player: cannot keep the library: ", 0), 0u) << lines[1];
  const std::string moved = "velmo-player: the playback cache is in ";
  ASSERT_EQ(lines[0].rfind(moved + (runtime / "velmo-").string(), 0), 0u) << lines[0];
  const std::string rest = lines[0].substr(moved.size());
  const std::string cache = rest.substr(0, rest.find(": "));
  EXPECT_TRUE(poll_until([&] {
    return std::filesystem::exists(std::filesystem::path(cache) /
                                   (row_0().name + "-" + row_0().artist + ".mp3"));
  })) << cache;
}

}  // namespace
}  // namespace velmo::testing_support
