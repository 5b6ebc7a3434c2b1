// The player on a session bus of the test's own, driven as the desktop
// drives it: with playerctl and gdbus, as a separate process. The player
// probe's "play" searches and plays row 0 at start (MPRIS cannot search) and
// writes the text of bottonPlay after every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "player_environment.h"
#include "polling.h"
#include "session_bus.h"
#include "standin.h"
#include "temp_folder.h"
#include "tone_detector.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

const std::string kDestination = "--dest org.mpris.MediaPlayer2.Velmo --object-path /org/mpris/MediaPlayer2";

const standin::CatalogueTrack& row(int number) { return standin::default_catalogue()[number]; }

class MprisTest : public testing::Test {
 protected:
  // Starts the program with this test's bus and waits until its name is on
  // the bus.
  void start(const char* program, const std::vector<std::string>& arguments = {}) {
    start_with_service(program, arguments, service.host());
  }
  void start_with_service(const char* program, const std::vector<std::string>& arguments,
                          const std::string& service_host) {
    std::filesystem::create_directories(home / "player");
    auto environment = player_environment(home, service_host, ChildSound::to_file);
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    player = std::make_unique<ChildProcess>(program, environment, home / "player", arguments);
    ASSERT_TRUE(poll_until([this] { return !status().empty(); })) << player->standard_error();
  }

  std::string status() const { return bus.run("playerctl --player=Velmo status 2>/dev/null"); }
  bool status_becomes(const std::string& expected) {
    return poll_until([&] { return status() == expected; });
  }
  std::string player_property(const std::string& name) const {
    return bus.run("gdbus call --session " + kDestination +
                   " --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player " + name);
  }
  // The text of bottonPlay the play probe wrote last.
  std::string button() const {
    const std::string out = player->standard_output();
    const std::size_t line = out.rfind("bottonPlay ");
    if (line == std::string::npos) return {};
    return out.substr(line + 11, out.find('\n', line) - line - 11);
  }
  int button_lines() const {
    const std::string out = player->standard_output();
    int lines = 0;
    for (std::size_t at = out.find("bottonPlay "); at != std::string::npos;
         at = out.find("bottonPlay ", at + 1)) {
      ++lines;
    }
    return lines;
  }
  // Runs `command_line` and waits until the player has carried out `commands`
  // commands from it: they run after their replies have gone out.
  bool run_commands(const std::string& command_line, int commands) {
    const int before = button_lines();
    bus.run(command_line);
    return poll_until([&] { return button_lines() == before + commands; });
  }
  // Where the track stands, as a desktop's media controls ask for it.
  double position_seconds() const {
    return std::strtod(bus.run("playerctl --player=Velmo position 2>/dev/null").c_str(), nullptr);
  }
  std::string title() const { return bus.run("playerctl --player=Velmo metadata xesam:title 2>/dev/null"); }
  bool hears(int row_number) {
    const int tone = tone_frequency(row(row_number));
    return poll_until([this, tone] { return heard_tone(home / "sound.raw") == tone; }, 5s);
  }
  // gdbus monitor on the player's name, watching before the player starts.
  std::unique_ptr<ChildProcess> watch_bus() {
    std::filesystem::create_directories(home / "monitor");
    auto monitor = std::make_unique<ChildProcess>(
        "gdbus", std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}},
        home / "monitor",
        std::vector<std::string>{"monitor", "--session", "--dest", "org.mpris.MediaPlayer2.Velmo"});
    const bool watching = poll_until(
        [&] { return monitor->standard_output().find("does not have an owner") != std::string::npos; });
    return watching ? std::move(monitor) : nullptr;
  }
  // Starts the play probe and waits until row 0 sounds.
  void start_playing_row_0() {
    start(VELMO_PLAYER_PROBE_PATH, {"play"});
    ASSERT_TRUE(status_becomes("Playing")) << status();
    ASSERT_TRUE(hears(0));
  }

  TempFolder home;
  SessionBus bus{home / "bus"};
  standin::StandIn service;
  std::unique_ptr<ChildProcess> player;
};

TEST_F(MprisTest, BothInterfacesAreThereWithTheirFixedProperties) {
  start(VELMO_PLAYER_PATH);
  const std::string introspection = bus.run("gdbus introspect --session " + kDestination);
  for (const char* expected :
       {"interface org.mpris.MediaPlayer2 {", "interface org.mpris.MediaPlayer2.Player {", "PlayPause();",
        "Raise();", "Quit();", "SetPosition(in  o TrackId,"}) {
    EXPECT_NE(introspection.find(expected), std::string::npos) << expected << " in\n" << introspection;
  }

  const std::string root = bus.run("gdbus call --session " + kDestination +
                                   " --method org.freedesktop.DBus.Properties.GetAll org.mpris.MediaPlayer2");
  const std::string player_properties =
      bus.run("gdbus call --session " + kDestination +
              " --method org.freedesktop.DBus.Properties.GetAll org.mpris.MediaPlayer2.Player");
  const struct {
    const std::string& properties;
    const char* expected;
  } cases[] = {
      {root, "'CanQuit': <true>"},
      {root, "'CanRaise': <true>"},
      {root, "'HasTrackList': <false>"},
      {root, "'Identity': <'Velmo'>"},
      {root, "'DesktopEntry': <'io.github.velmo.Velmo'>"},
      {root, "'SupportedUriSchemes': <@as []>"},
      {root, "'SupportedMimeTypes': <@as []>"},
      {player_properties, "'PlaybackStatus': <'Stopped'>"},
      {player_properties, "'Metadata': <@a{sv} {}>"},
      {player_properties, "'CanPlay': <false>"},  // nothing chosen yet
      {player_properties, "'CanPause': <true>"},
      {player_properties, "'CanControl': <true>"},
      {player_properties, "'CanSeek': <false>"},
      {player_properties, "'CanGoNext': <false>"},
      {player_properties, "'CanGoPrevious': <false>"},
      {player_properties, "'Rate': <1.0>"},
      {player_properties, "'Volume': <1.0>"},
      {player_properties, "'Position': <int64 0>"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.properties.find(c.expected), std::string::npos) << c.expected << " in\n" << c.properties;
  }
}

TEST_F(MprisTest, ThePlayedTrackIsInTheMetadata) {
  start_playing_row_0();
  EXPECT_EQ(bus.run("playerctl --player=Velmo metadata --format "
                    "'{{xesam:title}}|{{xesam:artist}}|{{mpris:artUrl}}'"),
            row(0).name + "|" + row(0).artist + "|http://" + service.host() + "/pic/" +
                std::to_string(row(0).rid) + ".jpg");
  const std::string metadata = player_property("Metadata");
  EXPECT_NE(
      metadata.find("'mpris:trackid': <objectpath '/org/velmo/track/" + std::to_string(row(0).rid) + "'>"),
      std::string::npos)
      << "an object path, not a text: " << metadata;
  EXPECT_EQ(player_property("CanGoNext"), "(<true>,)");
  EXPECT_EQ(player_property("CanGoPrevious"), "(<false>,)");
  // The whole lyrics, as LRC text, once they have come.
  EXPECT_TRUE(poll_until([&] {
    return bus.run("playerctl --player=Velmo metadata xesam:asText 2>/dev/null")
               .find("\n[00:01.000]第一句 " + row(0).name + "\n") != std::string::npos;
  })) << bus.run("playerctl --player=Velmo metadata xesam:asText");
}

TEST_F(MprisTest, PlayPausePausesTheSoundAndTheButtonShowsPlay) {
  start_playing_row_0();
  EXPECT_EQ(button(), "||");

  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(button(), "▶");
  EXPECT_TRUE(poll_until([this] { return heard_tone(home / "sound.raw") == 0; }, 2s)) << "still sounding";
  const double paused_at = position_seconds();
  EXPECT_GT(paused_at, 0.0) << "it played before the pause";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(position_seconds(), paused_at) << "a paused track keeps its place";

  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_EQ(status(), "Playing");
  EXPECT_EQ(button(), "||");
  EXPECT_TRUE(hears(0));
  EXPECT_GT(position_seconds(), paused_at);
}

TEST_F(MprisTest, PlayOnlyResumesAndPauseOnlyPauses) {
  start_playing_row_0();
  const struct {
    const char* commands;
    const char* status;
    const char* button;
  } steps[] = {
      // A Play that toggled would pause here, and the play-pause resume.
      {"playerctl --player=Velmo play; playerctl --player=Velmo play-pause", "Paused", "▶"},
      {"playerctl --player=Velmo pause; playerctl --player=Velmo play-pause", "Playing", "||"},
      {"playerctl --player=Velmo pause", "Paused", "▶"},
      {"playerctl --player=Velmo play", "Playing", "||"},
  };
  for (const auto& step : steps) {
    const int commands =
        static_cast<int>(std::count(step.commands, step.commands + std::strlen(step.commands), ';')) + 1;
    ASSERT_TRUE(run_commands(step.commands, commands)) << step.commands;
    EXPECT_EQ(status(), step.status) << step.commands;
    EXPECT_EQ(button(), step.button) << step.commands;
  }
}

TEST_F(MprisTest, NextAndPreviousPlayTheNeighbouringRows) {
  start_playing_row_0();
  ASSERT_TRUE(run_commands("playerctl --player=Velmo next", 1));
  EXPECT_EQ(title(), row(1).name);
  EXPECT_TRUE(hears(1));
  EXPECT_EQ(player_property("CanGoPrevious"), "(<true>,)");

  ASSERT_TRUE(run_commands("playerctl --player=Velmo previous", 1));
  EXPECT_EQ(title(), row(0).name);
  EXPECT_TRUE(hears(0));
  EXPECT_EQ(player_property("CanGoPrevious"), "(<false>,)");
}

// The changed properties of each PropertiesChanged that gdbus monitor saw.
std::vector<std::string> announced_changes(const std::string& monitor_output) {
  static const std::regex announcement(
      R"(PropertiesChanged \('org\.mpris\.MediaPlayer2\.Player', (\{.*\}), @as \[\]\))");
  std::vector<std::string> changes;
  std::istringstream in(monitor_output);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_search(line, match, announcement)) changes.push_back(match[1]);
  }
  return changes;
}

TEST_F(MprisTest, EveryChangeIsAnnouncedOnce) {
  const std::unique_ptr<ChildProcess> monitor = watch_bus();
  ASSERT_TRUE(monitor);
  service.set_lyrics_delay(1s);  // the lyrics come after the sound and its length
  start_playing_row_0();
  const auto changes = [&] { return announced_changes(monitor->standard_output()); };
  const auto with_lyrics = [](const std::string& change) {
    return change.find("'xesam:asText'") != std::string::npos;
  };
  const auto announced = [&](const std::string& expected) {
    return poll_until(
        [&] {
          const auto seen = changes();
          return std::find(seen.begin(), seen.end(), expected) != seen.end();
        },
        6s);
  };

  // The double-click: the track with the steps it allows, then its sound.
  ASSERT_TRUE(poll_until([&] { return changes().size() >= 2; }));
  const std::string rid = std::to_string(row(0).rid);
  // The length is the service's at first, then the whole file's.
  const auto track = [&](const std::string& length) {
    return "'Metadata': <{'mpris:artUrl': <'http://" + service.host() + "/pic/" + rid +
           ".jpg'>, 'mpris:length': <int64 " + length + ">, 'mpris:trackid': <objectpath '/org/velmo/track/" +
           rid + "'>, 'xesam:artist': <['" + row(0).artist + "']>, 'xesam:title': <'" + row(0).name + "'>}>";
  };
  const std::string listed = std::to_string(row(0).duration_seconds) + "000000";
  EXPECT_EQ(changes()[0], "{'CanGoNext': <true>, 'CanPlay': <true>, " + track(listed) + "}");
  EXPECT_EQ(changes()[1], "{'CanSeek': <true>, 'PlaybackStatus': <'Playing'>}");
  EXPECT_TRUE(announced("{" + track("4000000") + "}"));
  // The lyrics, once they are there: the whole Metadata once more, with them.
  ASSERT_TRUE(poll_until([&] { return std::ranges::count_if(changes(), with_lyrics) == 1; }, 6s));

  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_TRUE(announced("{'PlaybackStatus': <'Paused'>}"));
  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_TRUE(poll_until([&] { return changes().size() == 6; }));

  // The tone ends within its four seconds; the button stays as it was.
  EXPECT_TRUE(announced("{'CanSeek': <false>, 'PlaybackStatus': <'Stopped'>}"));
  EXPECT_EQ(status(), "Stopped");
  EXPECT_EQ(button(), "||");
  std::vector<std::string> seen = changes();
  const auto lyrics = std::ranges::find_if(seen, with_lyrics);
  ASSERT_NE(lyrics, seen.end());
  EXPECT_EQ(lyrics - seen.begin(), 3) << "after the sound and its length";
  EXPECT_EQ(lyrics->rfind("{'Metadata': <{", 0), 0u) << "only the Metadata changed: " << *lyrics;
  EXPECT_NE(lyrics->find("'xesam:asText': <'[00:00.000]" + row(0).name + " - " + row(0).artist + "\\n"),
            std::string::npos)
      << *lyrics;
  EXPECT_EQ(std::ranges::count_if(seen, with_lyrics), 1) << "announced once";
  seen.erase(lyrics);
  EXPECT_EQ(seen, std::vector<std::string>({"{'CanGoNext': <true>, 'CanPlay': <true>, " + track(listed) + "}",
                                            "{'CanSeek': <true>, 'PlaybackStatus': <'Playing'>}",
                                            "{" + track("4000000") + "}", "{'PlaybackStatus': <'Paused'>}",
                                            "{'PlaybackStatus': <'Playing'>}",
                                            "{'CanSeek': <false>, 'PlaybackStatus': <'Stopped'>}"}))
      << monitor->standard_output();
}

TEST_F(MprisTest, QuitIsAnsweredAndEndsThePlayerWithStatusZero) {
  // The reply leaves from Qt's bus thread while the process is ending: a
  // lost one shows only now and then, hence a few rounds.
  for (int round = 0; round < 3; ++round) {
    start(VELMO_PLAYER_PATH);
    EXPECT_EQ(bus.run("gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Quit 2>&1"),
              "()")
        << "round " << round;
    const std::optional<int> status = player->wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0) << player->standard_error();
  }
}

TEST_F(MprisTest, ACommandThatOpensABoxIsAnsweredBeforeIt) {
  start(VELMO_PLAYER_PATH);
  // With the entry empty, ▶ shows its reminder box and waits for the user.
  EXPECT_EQ(bus.run("gdbus call --session --timeout 5 " + kDestination +
                    " --method org.mpris.MediaPlayer2.Player.PlayPause 2>&1"),
            "()");
  EXPECT_EQ(player_property("PlaybackStatus"), "(<'Stopped'>,)") << "the bus is served while the box is open";
  EXPECT_EQ(bus.run("gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Quit 2>&1"),
            "()");
  const std::optional<int> status = player->wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << player->standard_error();
}

TEST_F(MprisTest, PlayAfterStopPlaysTheTrackFromItsBeginning) {
  start_playing_row_0();
  EXPECT_EQ(player_property("CanPlay"), "(<true>,)");
  for (const char* command : {"play", "play-pause"}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(run_commands("playerctl --player=Velmo stop", 1));
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(button(), "▶") << "the button plays once pressed";
    ASSERT_TRUE(poll_until([this] { return heard_tone(home / "sound.raw") == 0; }, 2s)) << "still sounding";

    ASSERT_TRUE(run_commands(std::string("playerctl --player=Velmo ") + command, 1));
    EXPECT_TRUE(status_becomes("Playing")) << status();
    EXPECT_EQ(button(), "||");
    EXPECT_TRUE(hears(0));
    EXPECT_LT(position_seconds(), 3.0) << "from the beginning of the four-second tone";
  }
}

TEST_F(MprisTest, AFloodOfPlayCommandsWithNothingChosenOpensNoBox) {
  // Any program on the bus, or a held media key, can send these.
  start(VELMO_BOX_PROBE_PATH);
  // Each call is answered before the next goes out; the shell counts the answers.
  const std::string call =
      "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.Velmo /org/mpris/MediaPlayer2 "
      "org.mpris.MediaPlayer2.Player.";
  EXPECT_EQ(bus.run("answered=0; for method in $(yes PlayPause | head -n 300) $(yes Play | head -n 20); do " +
                    call + "$method >/dev/null && answered=$((answered + 1)); done; echo $answered"),
            "320");
  std::this_thread::sleep_for(500ms);  // the commands run after their replies

  EXPECT_FALSE(player->wait_for_exit(0ms).has_value()) << player->standard_error();
  EXPECT_EQ(player->standard_output().find("boxes "), std::string::npos)
      << "a command from the bus opened a box:\n"
      << player->standard_output();
  EXPECT_EQ(player_property("CanPlay"), "(<false>,)");
  EXPECT_EQ(status(), "Stopped");
}

// Row 0 is ten tones in a row, some 40 s, so that the tone heard tells the
// place.
class MprisSeekTest : public MprisTest {
 protected:
  void start_playing_the_long_track() {
    start_with_service(VELMO_PLAYER_PROBE_PATH, {"play"}, long_service.host());
    ASSERT_TRUE(status_becomes("Playing")) << status();
    ASSERT_TRUE(hears_tone(kTones[0]));
  }
  bool hears_tone(int tone) {
    return poll_until([this, tone] { return heard_tone(home / "sound.raw") == tone; }, 3s);
  }
  // Sends one command and waits until the player has carried it out.
  void command(const std::string& command_line) {
    ASSERT_TRUE(run_commands(command_line, 1)) << command_line;
  }
  std::string call(const std::string& method_and_arguments) const {
    return "gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Player." +
           method_and_arguments;
  }
  // The positions of the Seeked signals that gdbus monitor saw.
  static std::vector<long long> seeked(const std::string& monitor_output) {
    static const std::regex signal(R"(Player\.Seeked \(int64 (-?\d+),\))");
    std::vector<long long> positions;
    for (std::sregex_iterator it(monitor_output.begin(), monitor_output.end(), signal), end; it != end;
         ++it) {
      positions.push_back(std::stoll((*it)[1]));
    }
    return positions;
  }

  const std::vector<int> kTones = {262, 392, 523, 659, 784, 988, 262, 392, 523, 659};
  TempFolder tracks;
  standin::StandIn long_service{{probe_finds(tone_sequence_track(tracks.path(), 601, kTones))}};

 private:
  // The play probe searches for 周杰伦 and plays the first row.
  static standin::CatalogueTrack probe_finds(standin::CatalogueTrack track) {
    track.artist = "周杰伦";
    return track;
  }
};

TEST_F(MprisSeekTest, PlayerctlPositionSeeksAndEverySeekIsSignalled) {
  const std::unique_ptr<ChildProcess> monitor = watch_bus();
  ASSERT_TRUE(monitor);
  start_playing_the_long_track();
  EXPECT_EQ(player_property("CanSeek"), "(<true>,)");
  const double length = std::stod(bus.run("playerctl --player=Velmo metadata mpris:length")) / 1e6;
  EXPECT_NEAR(length, 10 * kToneSequenceStepSeconds, 0.5);
  EXPECT_TRUE(seeked(monitor->standard_output()).empty()) << "a track's start is no seek";

  command("playerctl --player=Velmo position 30");
  EXPECT_NEAR(position_seconds(), 30.0, 0.5);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 30.3)));
  ASSERT_TRUE(poll_until([&] { return seeked(monitor->standard_output()).size() == 1; }));
  EXPECT_NEAR(seeked(monitor->standard_output())[0] / 1e6, 30.0, 0.05);

  command("playerctl --player=Velmo position 12-");  // Seek, relative
  EXPECT_NEAR(position_seconds(), 18.5, 0.8);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 18.7)));

  command("playerctl --player=Velmo position 100-");  // clamped to the start
  EXPECT_LT(position_seconds(), 0.8);
  EXPECT_TRUE(hears_tone(kTones[0]));
  ASSERT_TRUE(poll_until([&] { return seeked(monitor->standard_output()).size() == 3; }));
  EXPECT_EQ(seeked(monitor->standard_output())[2], 0);
}

TEST_F(MprisSeekTest, SetPositionForAnotherTrackOrOutsideTheTrackIsIgnored) {
  start_playing_the_long_track();
  command(call("SetPosition /org/velmo/track/601 20000000"));
  EXPECT_NEAR(position_seconds(), 20.0, 0.5);
  const struct {
    const char* what;
    std::string arguments;
  } ignored[] = {
      {"a stale track id", "SetPosition /org/velmo/track/228908 5000000"},
      {"before the start", "SetPosition -- /org/velmo/track/601 -1"},
      {"past the end", "SetPosition /org/velmo/track/601 100000000"},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.what);
    const double before = position_seconds();
    command(call(c.arguments));
    const double after = position_seconds();
    EXPECT_GE(after, before) << "not moved back";
    EXPECT_LT(after, before + 1.0) << "not moved on";
  }
  command(call("Seek 100000000"));  // past the end: the track ends
  EXPECT_TRUE(status_becomes("Stopped"));
  EXPECT_EQ(player_property("CanSeek"), "(<false>,)");
}

TEST(MprisWithoutBusTest, ThePlayerPlaysAndSaysNothingOfTheBus) {
  const struct {
    const char* what;
    std::vector<std::string> bus_setting;  // for env(1)
  } cases[] = {
      {"no address", {"-u", "DBUS_SESSION_BUS_ADDRESS"}},
      {"nothing at the address", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmo-test-bus"}},
      {"a malformed address", {"DBUS_SESSION_BUS_ADDRESS=nonsense"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder home;
    standin::StandIn service;
    // Without an X display, libdbus cannot start a bus of its own either.
    std::vector<std::string> arguments = {"-u", "DISPLAY"};
    arguments.insert(arguments.end(), c.bus_setting.begin(), c.bus_setting.end());
    arguments.insert(arguments.end(), {VELMO_PLAYER_PROBE_PATH, "play"});
    ChildProcess player("env", player_environment(home, service.host(), ChildSound::to_file), home.path(),
                        arguments);

    const int tone = tone_frequency(row(0));
    EXPECT_TRUE(poll_until([&] { return heard_tone(home / "sound.raw") == tone; }))
        << player.standard_error();
    EXPECT_FALSE(player.wait_for_exit(0ms).has_value());
    const std::string output = player.standard_output() + player.standard_error();
    EXPECT_FALSE(std::regex_search(output, std::regex("d-?bus", std::regex::icase))) << output;
    EXPECT_EQ(player.standard_error().find("velmo-player: "), std::string::npos) << player.standard_error();
  }
}

}  // namespace
}  // namespace velmo::testing_support
