#include "app/startup.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/core/settings_file.h"
#include "child_process.h"
#include "headless_x_server.h"
#include "player_environment.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

TEST(Startup, PlayerClearsTheCacheFolderAndKeepsRunning) {
  TempFolder home;
  const std::filesystem::path cache = home / "cache" / "music_back_file";
  std::filesystem::create_directories(cache);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // player starts.
  std::ofstream(cache / "old.mp3") << "ID3";

  ChildProcess player(VELMO_PLAYER_PATH, player_environment(home, kNoService), home.path());
  (void)QTest::qWaitFor([&cache] { return !std::filesystem::exists(cache / "old.mp3"); }, 10'000);
  // The wait above gives up after 10 s without failing the test; this line is what reports a file
  // still there.
  EXPECT_FALSE(std::filesystem::exists(cache / "old.mp3"));
  EXPECT_TRUE(std::filesystem::is_empty(cache));  // the folder stays: its lock is on it
  // An empty result means still running after 300 ms. This catches a player that clears the folder
  // and then ends.
  EXPECT_FALSE(player.wait_for_exit(300ms).has_value()) << player.standard_error();
  player.terminate();
  player.wait_for_exit(5s);
}

TEST(Startup, CacheFolderThatCannotBeMadeStopsStartUp) {
  TempFolder home;
  std::filesystem::create_directories(home / "cache");
  // A regular file at this path blocks the folder even for root, which permission bits would not.
  std::ofstream(home / "cache" / "music_back_file") << "a file where the folder belongs";

  ChildProcess player(VELMO_PLAYER_PATH, player_environment(home, kNoService), home.path());
  const std::optional<int> status = player.wait_for_exit(10s);
  // An ASSERT, as the next line reads the optional, which is empty if the player is still running.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, kExitStartupFailed);
  const std::string err = player.standard_error();
  // rfind with position 0 tries the start of the text only, so 0 means "begins with" and a match
  // further on does not count.
  EXPECT_EQ(err.rfind("velmo-player: cannot clear the playback cache folder: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// What only later needs it waits: asked which of them reads a PNG, Qt's
// image format plugins were loaded, every one and libjpeg, before the window
// could show; the thread that tells of a track's end was made with it.
TEST(Startup, TheWindowShowsWithNoImageFormatPluginAndNoSoundThread) {
  TempFolder home;
  ChildProcess player(VELMO_PLAYER_PROBE_PATH, player_environment(home, kNoService), home.path(),
                      {"state", "idle"});
  // The whole output is compared, so an extra line on stdout would make this time out as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.standard_output() == "ready\n"; }, 10'000))
      << player.standard_output() << player.standard_error();
  std::ifstream maps("/proc/" + std::to_string(player.pid()) + "/maps");
  // Without this check an unreadable file would give the loop below no lines, and the test would
  // pass having looked at nothing.
  ASSERT_TRUE(maps.is_open());
  for (std::string mapping; std::getline(maps, mapping);) {
    // A loaded plugin is a mapped file, so its path would stand in one of these lines.
    EXPECT_EQ(mapping.find("/imageformats/"), std::string::npos) << mapping;
  }
  const std::filesystem::path tasks = "/proc/" + std::to_string(player.pid()) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::string name;
    // Linux cuts thread names to 15 characters; "sound-events" has 12 and is compared whole. A
    // thread that ends meanwhile leaves the name empty, which passes.
    std::getline(std::ifstream(task.path() / "comm"), name);
    EXPECT_NE(name, "sound-events");
  }
  player.terminate();
  player.wait_for_exit(5s);
}

TEST(Startup, MalformedSettingStopsWithStatusTwoNamingIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"VELMO_SERVICE_HOST", "http://x/"},
      {"VELMO_REQUEST_TOKEN", "short"},
      {"VELMO_REFERER_KEYWORD", ""},
      {"VELMO_SERVICE_API", "Client"},
  };
  for (const auto& [variable, value] : cases) {
    TempFolder home;
    auto environment = player_environment(home, kNoService);
    // One variable of an otherwise working environment is replaced, so the message has a single
    // setting to name.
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

TEST(Startup, ASpoiltSettingsFileGivesOneLineAndThePlayerStartsWithTheDefaults) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* told;  // what the line says of the file
  } cases[] = {
      {"bytes of no INI file",
       [](const std::filesystem::path& file) {
         // The length 6 is needed: built from the literal alone, the string would end at its zero
         // byte, after 2 bytes.
         std::ofstream(file, std::ios::binary)
             << std::string("\xff\xfe\x00[\x01=", 6) << std::string(300, '\0');
       },
       "give way to the defaults: "},
      // No regular file is ever opened, nor replaced.
      {"a folder in its place",
       [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
       "left as it is, the settings kept for this run only: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder home;
    const std::filesystem::path file = home / "config" / "velmo" / "settings.ini";
    std::filesystem::create_directories(file.parent_path());
    c.spoil(file);

    ChildProcess player(VELMO_PLAYER_PATH, player_environment(home, kNoService), home.path());
    // The expected text stops at the colon of `told`; what the player writes after it is not
    // checked.
    const std::string line = "settings " + file.string() + " " + c.told;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.standard_output().find(line) != std::string::npos; }, 10'000))
        << player.standard_output() << player.standard_error();
    EXPECT_FALSE(player.wait_for_exit(300ms).has_value()) << player.standard_error();
    const std::string out = player.standard_output();
    // The 300 ms waited above also give a second line time to show up before the lines are
    // counted.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(player.standard_error(), "");
    player.terminate();
    player.wait_for_exit(5s);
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
    const auto environment = player_environment(home, service.host());

    // Taken before the child starts, so the 5 s below cover start-up, the choice of a track and
    // the close.
    const auto started = std::chrono::steady_clock::now();
    ChildProcess player(VELMO_PLAYER_PROBE_PATH, environment, home.path(), {"close"});
    // The limit is longer than the 5 s allowed, so a late end and a player that hangs fail with
    // different messages.
    const std::optional<int> status = player.wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << c.what << ": still running";
    EXPECT_EQ(*status, 0) << c.what << ": " << player.standard_error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.what;
    const auto requests = service.requests();
    EXPECT_TRUE(std::any_of(
        requests.begin(), requests.end(),
        [rid](const auto& request) { return request.path == "/mp3/" + std::to_string(rid) + ".mp3"; }))
        << c.what << ": the download was under way";
    // At 40,000 bytes a second a 4 s tone of 128 kbit/s, 64,000 bytes, takes 1.6 s to send; the
    // close has to fall within that time for this list to stay empty.
    EXPECT_TRUE(service.completed_mp3s().empty()) << c.what << ": and did not end";
  }
}

// A search whose answer comes after 20 s, the request limit: the player
// waits for it when its window is closed.
std::map<std::string, std::string> slow_search_environment(const TempFolder& home,
                                                           standin::StandIn& service) {
  service.set_delay(20s);
  service.set_misbehaviour(standin::Misbehaviour::slow);
  return player_environment(home, service.host());
}

// True when the latest request is the search. The emptiness test comes first because back() needs
// an element.
bool searching(const standin::StandIn& service) {
  const auto requests = service.requests();
  return !requests.empty() && requests.back().path == "/api/www/search/searchMusicBykeyWord";
}

TEST(Startup, ClosingTheWindowDuringASlowSearchEndsAtOnce) {
  TempFolder home;
  standin::StandIn service;
  const auto environment = slow_search_environment(home, service);

  const auto started = std::chrono::steady_clock::now();
  ChildProcess player(VELMO_PLAYER_PROBE_PATH, environment, home.path(), {"search", "close"});
  const std::optional<int> status = player.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << player.standard_error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(searching(service)) << "the search was under way";
  // A search given up by the close is not to be reported as a failure.
  EXPECT_EQ(player.standard_error().find("velmo-player:"), std::string::npos) << player.standard_error();
  // The way out through the wait wrote what was still to be written: the
  // volume changed just before, and where the open lyrics window stood.
  const QVariantMap kept = read_settings(home / "config/velmo/settings.ini", standard_streams()).values;
  // Read once the child has ended, so the file is final. A missing volume would read as 0 and fail
  // too.
  EXPECT_EQ(kept.value("volume").toInt(), 95);
  EXPECT_TRUE(kept.contains("lyrics/geometry"));
}

// On X11 a window is closed by the window manager's WM_DELETE_WINDOW, which
// Qt counts as user input: a wait that held user input back would hold the
// close back too.
TEST(Startup, CloseRequestFromTheWindowManagerDuringASlowSearchEndsAtOnce) {
  TempFolder home;
  standin::StandIn service;
  std::filesystem::create_directories(home / "x");
  // Declared before the player, so it is destroyed after it and the display outlasts its client.
  const HeadlessXServer x_server(home / "x");
  auto environment = slow_search_environment(home, service);
  // Has to come before the child is started with this environment.
  x_server.take_windows_of(environment);

  // No "close" argument here: the request comes from outside, through the X server.
  ChildProcess player(VELMO_PLAYER_PROBE_PATH, environment, home.path(), {"search"});
  (void)QTest::qWaitFor([&service] { return searching(service); }, 10'000);
  ASSERT_TRUE(searching(service)) << player.standard_error();
  const std::string out = player.standard_output();
  // Checked before the number is read: the id follows the 7 characters of "window ", and stoul
  // stops at the line's end, so "window 4194310" gives 4194310.
  ASSERT_EQ(out.rfind("window ", 0), 0u) << out;

  // Start-up and the search are left out of this time: only the answer to the close request is
  // measured.
  const auto asked = std::chrono::steady_clock::now();
  x_server.ask_to_close(std::stoul(out.substr(7)));
  const std::optional<int> status = player.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << player.standard_error();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
}

}  // namespace
}  // namespace velmo::testing_support
