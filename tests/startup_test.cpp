#include "app/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "child_process.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// The player's environment: everything under `home`, the offscreen platform.
std::map<std::string, std::string> player_environment(const TempFolder& home) {
  return {{"HOME", home.path()},
          {"XDG_CACHE_HOME", home / "cache"},
          {"XDG_CONFIG_HOME", home / "config"},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"VELMO_SERVICE_HOST", "127.0.0.1:1"}};
}

TEST(Startup, PlaybackCacheFolderIsGoneWhateverItHeld) {
  TempFolder home;
  const std::filesystem::path cache = home / "music_back_file";

  remove_playback_cache(cache);  // absent
  EXPECT_FALSE(std::filesystem::exists(cache));

  std::filesystem::create_directories(cache);  // empty
  remove_playback_cache(cache);
  EXPECT_FALSE(std::filesystem::exists(cache));

  std::filesystem::create_directories(cache / "nested");  // full
  std::ofstream(cache / "晴天-周杰伦.mp3") << "ID3";
  std::ofstream(cache / "nested" / "b.mp3") << "ID3";
  remove_playback_cache(cache);
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST(Startup, PlayerClearsTheCacheFolderAndKeepsRunning) {
  TempFolder home;
  const std::filesystem::path cache = home / "cache" / "music_back_file";
  std::filesystem::create_directories(cache);
  std::ofstream(cache / "old.mp3") << "ID3";

  ChildProcess player(VELMO_PLAYER_PATH, player_environment(home), home.path());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::filesystem::exists(cache) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(std::filesystem::exists(cache));
  EXPECT_FALSE(player.wait_for_exit(300ms).has_value()) << player.standard_error();
  player.terminate();
  player.wait_for_exit(5s);
}

TEST(Startup, CacheFolderThatCannotBeMadeStopsStartUp) {
  TempFolder home;
  std::filesystem::create_directories(home / "cache");
  std::ofstream(home / "cache" / "music_back_file") << "a file where the folder belongs";

  ChildProcess player(VELMO_PLAYER_PATH, player_environment(home), home.path());
  const std::optional<int> status = player.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, kExitStartupFailed);
  const std::string err = player.standard_error();
  EXPECT_NE(err.find("velmo-player: cannot clear the playback cache folder: "), std::string::npos) << err;
}

TEST(Startup, MalformedSettingStopsWithStatusTwoNamingIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"VELMO_SERVICE_HOST", "http://x/"},
      {"VELMO_REQUEST_TOKEN", "short"},
      {"VELMO_REFERER_KEYWORD", ""},
  };
  for (const auto& [variable, value] : cases) {
    TempFolder home;
    auto environment = player_environment(home);
    environment[variable] = value;
    ChildProcess player(VELMO_PLAYER_PATH, environment, home.path());
    const std::optional<int> status = player.wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << variable;
    EXPECT_EQ(*status, kExitBadSetting) << variable;
    const std::string err = player.standard_error();
    EXPECT_EQ(err.rfind(std::string("velmo-player: ") + variable + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(Startup, ClosingTheWindowDuringADownloadEndsAtOnce) {
  const std::int64_t rid = standin::default_catalogue()[0].rid;
  const struct {
    const char* what;
    std::function<void(standin::StandIn&)> slow_down;
  } cases[] = {
      {"before the first byte", [rid](standin::StandIn& service) { service.set_mp3_delay(rid, 20s); }},
      // Sounding after some 0.2 s, still arriving when the window closes.
      {"while it sounds", [rid](standin::StandIn& service) { service.set_mp3_pace(rid, 40'000); }},
  };
  for (const auto& c : cases) {
    TempFolder home;
    standin::StandIn service;
    c.slow_down(service);
    auto environment = player_environment(home);
    environment["VELMO_SERVICE_HOST"] = service.host();
    environment["SDL_AUDIODRIVER"] = "dummy";

    const auto started = std::chrono::steady_clock::now();
    ChildProcess player(VELMO_CLOSE_PROBE_PATH, environment, home.path());
    const std::optional<int> status = player.wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << c.what << ": still running";
    EXPECT_EQ(*status, 0) << c.what << ": " << player.standard_error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.what;
    EXPECT_EQ(service.requests().back().path, "/mp3/" + std::to_string(rid) + ".mp3")
        << c.what << ": the download was under way";
    EXPECT_TRUE(service.completed_mp3s().empty()) << c.what << ": and did not end";
  }
}

}  // namespace
}  // namespace velmo::testing_support
