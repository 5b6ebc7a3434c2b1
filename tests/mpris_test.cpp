// The player on a session bus of the test's own, driven as the desktop
// drives it: with playerctl and gdbus, as a separate process. The player
// probe's "play" searches and plays row 0 at start (MPRIS cannot search) and
// writes the text of bottonPlay after every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Spliced straight after the gdbus subcommand and its options, so `--method` and the arguments
// have to follow it. A std::string rather than a char array, because the calls below join literals
// to it with `+`.
const std::string kDestination = "--dest org.mpris.MediaPlayer2.Velmo --object-path /org/mpris/MediaPlayer2";

// Rows count from 0 in the default catalogue. The tests with the long track serve another
// catalogue and compare with its tones instead.
const standin::CatalogueTrack& row(int number) { return standin::default_catalogue()[number]; }

// Every helper here asks from outside: the bus through playerctl or gdbus, the sound through the
// file it is written to, the button through the probe's output. None of them sees the player's own
// state, so a change is awaited by polling, and a check that follows a command first has to know
// that the command was carried out.
class MprisTest : public testing::Test {
 protected:
  // Starts the program with this test's bus and waits until its name is on
  // the bus.
  void start(const char* program, const std::vector<std::string>& arguments = {}) {
    start_with_service(program, arguments, service.host());
  }
  // May be called again within one test: `home` stays, so a second run finds what the first one
  // stored there. The new process is created before the old ChildProcess is released, so callers
  // wait for the old player's exit first; otherwise its answer could end the wait below.
  void start_with_service(const char* program, const std::vector<std::string>& arguments,
                          const std::string& service_host) {
    std::filesystem::create_directories(home / "player");
    auto environment = player_environment(home, service_host, ChildSound::to_file);
    // Set after player_environment() has built the map, so that this address wins over an entry of
    // the same name.
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    player = std::make_unique<ChildProcess>(program, environment, home / "player", arguments);
    // Until the name is taken, playerctl writes only an error, which status() drops, so the text
    // stays empty. Whatever status comes first, "Stopped" included, ends the wait.
    ASSERT_TRUE(poll_until([this] { return !status().empty(); })) << player->standard_error();
  }

  std::string status() const { return bus.run("playerctl --player=Velmo status 2>/dev/null"); }
  bool status_becomes(const std::string& expected) {
    return poll_until([&] { return status() == expected; });
  }
  // Returns the reply as gdbus prints it, a tuple around a variant: a true property reads
  // "(<true>,)" and a text "(<'Stopped'>,)". Comparisons need that whole form.
  std::string player_property(const std::string& name) const {
    return bus.run("gdbus call --session " + kDestination +
                   " --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player " + name);
  }
  // The text of bottonPlay the play probe wrote last.
  std::string button() const {
    // One copy of the output serves both searches, since the process may write more in between.
    // The 11 is the length of "bottonPlay ", so "bottonPlay ||" gives "||". If the line's end has
    // not arrived yet, find() returns npos and substr() cuts at the end of the text.
    const std::string out = player->standard_output();
    const std::size_t line = out.rfind("bottonPlay ");
    if (line == std::string::npos) return {};
    return out.substr(line + 11, out.find('\n', line) - line - 11);
  }
  // Counts the lines rather than looking at their text: a command that leaves the button as it was
  // still adds one, which is what run_commands() relies on.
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
    // Taken before the commands go out; a quick player could otherwise have written its line
    // already, and the wait would expect one too many. With one line there and two commands sent,
    // the wait is for three.
    const int before = button_lines();
    bus.run(command_line);
    return poll_until([&] { return button_lines() == before + commands; });
  }
  // Where the track stands, as a desktop's media controls ask for it.
  double position_seconds() const {
    // strtod() makes 0.0 of an empty text, so a failed playerctl looks like the start of the
    // track. A test that needs a real place checks for more than zero first.
    return std::strtod(bus.run("playerctl --player=Velmo position 2>/dev/null").c_str(), nullptr);
  }
  std::string title() const { return bus.run("playerctl --player=Velmo metadata xesam:title 2>/dev/null"); }
  // The tone identifies the track, so this proves which row really sounds, whatever the metadata
  // says. A tone of 0 stands for silence in the tests below.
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
    // gdbus prints this line when it is watching a name that nobody holds. Waiting for it ensures
    // that the player's first signals are not missed; with a player already running the line would
    // not come, and the result would be null. Hence the callers call this before the start and
    // assert the pointer.
    const bool watching = poll_until(
        [&] { return monitor->standard_output().find("does not have an owner") != std::string::npos; });
    return watching ? std::move(monitor) : nullptr;
  }
  // Starts the play probe and waits until row 0 sounds.
  void start_playing_row_0() {
    start(VELMO_PLAYER_PROBE_PATH, {"play"});
    // Status first, sound second: the bus may say "Playing" before enough of the tone has been
    // written to be recognised.
    ASSERT_TRUE(status_becomes("Playing")) << status();
    ASSERT_TRUE(hears(0));
  }

  // The order of these members matters. `bus` is built from `home`, and destruction runs
  // backwards: the player goes first, then the service and the bus it talks to, and the folder
  // last.
  TempFolder home;
  SessionBus bus{home / "bus"};
  standin::StandIn service;
  // Null until one of the start functions has run; button(), button_lines() and run_commands()
  // dereference it.
  std::unique_ptr<ChildProcess> player;
};

TEST_F(MprisTest, BothInterfacesAreThereWithTheirFixedProperties) {
  start(VELMO_PLAYER_PATH);
  const std::string introspection = bus.run("gdbus introspect --session " + kDestination);
  // Looked for piece by piece, so the order and layout of the rest do not matter. The `o` in
  // SetPosition's signature checks that the track id is taken as an object path.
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
  // Each expected text is a piece of gdbus's printout, with the type where the value alone does
  // not show it: `@as []` for an empty list of texts, `int64 0` for the position. Root and player
  // properties come from two GetAll calls, so each row names the reply it belongs to.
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
  // Read through gdbus because its printout carries the type: the word `objectpath` stands before
  // the id, which a plain text would lack.
  const std::string metadata = player_property("Metadata");
  EXPECT_NE(
      metadata.find("'mpris:trackid': <objectpath '/org/velmo/track/" + std::to_string(row(0).rid) + "'>"),
      std::string::npos)
      << "an object path, not a text: " << metadata;
  // Row 0 has a row after it and none before it, so the two answers differ.
  EXPECT_EQ(player_property("CanGoNext"), "(<true>,)");
  EXPECT_EQ(player_property("CanGoPrevious"), "(<false>,)");
  // The whole lyrics, as LRC text, once they have come.
  EXPECT_TRUE(poll_until([&] {
    // The leading line break in the search means that the sung line is not the first of the text:
    // something precedes it, as in the whole lyrics. Polled, since the lyrics may arrive after the
    // sound.
    return bus.run("playerctl --player=Velmo metadata xesam:asText 2>/dev/null")
               .find("\n[00:01.000]第一句 " + row(0).name + "\n") != std::string::npos;
  })) << bus.run("playerctl --player=Velmo metadata xesam:asText");
}

TEST_F(MprisTest, PlayPausePausesTheSoundAndTheButtonShowsPlay) {
  start_playing_row_0();
  EXPECT_EQ(button(), "||");

  // The wait inside is what allows the status and the button to be compared at once, without
  // polling: the reply alone would not yet mean that the command has taken effect.
  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(button(), "▶");
  // Polled although the status already says "Paused": the recorded sound can trail the command.
  EXPECT_TRUE(poll_until([this] { return heard_tone(home / "sound.raw") == 0; }, 2s)) << "still sounding";
  const double paused_at = position_seconds();
  EXPECT_GT(paused_at, 0.0) << "it played before the pause";
  // A clock that ran on would show about 0.3 s more in the second reading; the comparison is
  // therefore exact.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(position_seconds(), paused_at) << "a paused track keeps its place";

  ASSERT_TRUE(run_commands("playerctl --player=Velmo play-pause", 1));
  EXPECT_EQ(status(), "Playing");
  EXPECT_EQ(button(), "||");
  EXPECT_TRUE(hears(0));
  // Resumed from where it stood: hears() has let some time pass, so the place must now lie beyond
  // the pause, not back at the start.
  EXPECT_GT(position_seconds(), paused_at);
}

TEST_F(MprisTest, PlayOnlyResumesAndPauseOnlyPauses) {
  start_playing_row_0();
  // Each step starts from the state the one before it left, from Playing through Paused, Playing
  // and Paused to Playing again, so the rows cannot be reordered. The first two send a command
  // that should change nothing and then a toggle, which reveals whether it did; the last two check
  // the plain direction.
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
    // One command more than there are semicolons: "play; play-pause" has one, so two button lines
    // are awaited. The play that changes nothing counts too.
    const int commands =
        static_cast<int>(std::count(step.commands, step.commands + std::strlen(step.commands), ';')) + 1;
    ASSERT_TRUE(run_commands(step.commands, commands)) << step.commands;
    EXPECT_EQ(status(), step.status) << step.commands;
    EXPECT_EQ(button(), step.button) << step.commands;
  }
}

TEST_F(MprisTest, NextAndPreviousPlayTheNeighbouringRows) {
  start_playing_row_0();
  // Playing row 1 makes a previous row available; going back to row 0 takes it away again, which
  // is why CanGoPrevious is read after each move.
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
  // The capture runs greedily to the last brace before the empty list of invalidated properties,
  // so the braces nested in Metadata stay inside it. Signals for another interface, or with
  // something in that list, do not match.
  static const std::regex announcement(
      R"(PropertiesChanged \('org\.mpris\.MediaPlayer2\.Player', (\{.*\}), @as \[\]\))");
  std::vector<std::string> changes;
  std::istringstream in(monitor_output);
  // Works line by line because gdbus monitor prints a signal on one line; line breaks within the
  // lyrics are escaped there as `\n`.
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
  const std::string rid = std::to_string(row(0).rid);
  // The length is the service's at first, then the whole file's.
  const auto track = [&](const std::string& length) {
    return "'Metadata': <{'mpris:artUrl': <'http://" + service.host() + "/pic/" + rid +
           ".jpg'>, 'mpris:length': <int64 " + length + ">, 'mpris:trackid': <objectpath '/org/velmo/track/" +
           rid + "'>, 'xesam:album': <'" + row(0).album + "'>, 'xesam:artist': <['" + row(0).artist +
           "']>, 'xesam:title': <'" + row(0).name + "'>, 'xesam:userRating': <0.0>}>";
  };
  const std::string listed = std::to_string(row(0).duration_seconds) + "000000";
  const std::string chosen = "{'CanGoNext': <true>, 'CanPlay': <true>, " + track(listed) + "}";
  const std::string started = "{'CanSeek': <true>, 'PlaybackStatus': <'Playing'>}";
  const std::string whole_length = "{" + track("4000000") + "}";
  // The changes announced, in order. Each is announced once, but two may go
  // out as one, listed here as if apart: the short tone may have arrived
  // whole by the time its sound's start is announced, and its length comes
  // with it; on a loaded machine the sound may start before the handler that
  // chose the track has settled, and the start comes with the choice.
  const auto changes = [&] {
    std::vector<std::string> seen = announced_changes(monitor->standard_output());
    const auto split = [&seen](const std::string& together, const std::string& first,
                               const std::string& second) {
      const auto at = std::ranges::find(seen, together);
      if (at == seen.end()) return;
      *at = first;
      seen.insert(at + 1, second);
    };
    split("{'CanSeek': <true>, " + track("4000000") + ", 'PlaybackStatus': <'Playing'>}", started,
          whole_length);
    split("{'CanGoNext': <true>, 'CanPlay': <true>, 'CanSeek': <true>, " + track(listed) +
              ", 'PlaybackStatus': <'Playing'>}",
          chosen, started);
    return seen;
  };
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
  EXPECT_EQ(changes()[0], chosen);
  EXPECT_EQ(changes()[1], started);
  EXPECT_TRUE(announced(whole_length));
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
  EXPECT_EQ(seen, std::vector<std::string>({chosen, started, whole_length, "{'PlaybackStatus': <'Paused'>}",
                                            "{'PlaybackStatus': <'Playing'>}",
                                            "{'CanSeek': <false>, 'PlaybackStatus': <'Stopped'>}"}))
      << monitor->standard_output();
}

// The play order's text the play probe wrote last.
std::string play_order_shown(const std::string& probe_output) {
  // The same cut as in button(): "play_order " is also 11 characters, and the last line written
  // wins. Empty when none has been written.
  const std::size_t line = probe_output.rfind("play_order ");
  if (line == std::string::npos) return {};
  return probe_output.substr(line + 11, probe_output.find('\n', line) - line - 11);
}

TEST_F(MprisTest, LoopAndShuffleSetThePlayOrderAreAnnouncedAndOutliveTheRun) {
  const std::unique_ptr<ChildProcess> monitor = watch_bus();
  ASSERT_TRUE(monitor);
  start_playing_row_0();
  // "None" with "Off" describes two play orders: 单曲播放 here at the start and 顺序播放 after the
  // "shuffle Off" below. Only the control's text tells them apart, so it is checked as well.
  EXPECT_EQ(bus.run("playerctl --player=Velmo loop"), "None");
  EXPECT_EQ(bus.run("playerctl --player=Velmo shuffle"), "Off");
  EXPECT_EQ(play_order_shown(player->standard_output()), "单曲播放");
  // The last PropertiesChanged that tells of the play order.
  const auto last_order_change = [&] {
    // Searched from the back and past other changes, since lyrics or the end of the track may be
    // announced after the play order.
    const auto changes = announced_changes(monitor->standard_output());
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
      if (change->find("LoopStatus") != std::string::npos || change->find("Shuffle") != std::string::npos) {
        return *change;
      }
    }
    return std::string();
  };
  // The rows build on one another. "shuffle On" after Track changes both properties, but after
  // Playlist only Shuffle, as the loop status is already Playlist. The last row leaves Track,
  // which the second run at the end has to show.
  const struct {
    const char* command;
    const char* loop;
    const char* shuffle;
    const char* control;
    std::vector<std::string> announced;  // what changed, as gdbus shows it
  } steps[] = {
      {"loop Track", "Track", "Off", "单曲循环", {"'LoopStatus': <'Track'>"}},
      {"shuffle On", "Playlist", "On", "随机播放", {"'LoopStatus': <'Playlist'>", "'Shuffle': <true>"}},
      {"shuffle Off", "None", "Off", "顺序播放", {"'LoopStatus': <'None'>", "'Shuffle': <false>"}},
      {"loop Playlist", "Playlist", "Off", "列表循环", {"'LoopStatus': <'Playlist'>"}},
      {"shuffle On", "Playlist", "On", "随机播放", {"'Shuffle': <true>"}},
      {"loop Track", "Track", "Off", "单曲循环", {"'LoopStatus': <'Track'>", "'Shuffle': <false>"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(run_commands(std::string("playerctl --player=Velmo ") + step.command, 1));
    EXPECT_EQ(bus.run("playerctl --player=Velmo loop"), step.loop);
    EXPECT_EQ(bus.run("playerctl --player=Velmo shuffle"), step.shuffle);
    EXPECT_EQ(play_order_shown(player->standard_output()), step.control);
    // The signal arrives through another process, so it may come after the command is done.
    // Consecutive steps expect different pieces, which keeps the previous step's announcement from
    // passing for this one's.
    EXPECT_TRUE(poll_until([&] {
      const std::string change = last_order_change();
      return std::all_of(step.announced.begin(), step.announced.end(),
                         [&](const std::string& piece) { return change.find(piece) != std::string::npos; });
    })) << last_order_change();
  }

  // A method without results answers "()". Standard error is joined in, so that a failed call
  // shows its reason in the comparison.
  EXPECT_EQ(bus.run("gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Quit 2>&1"),
            "()");
  // The first player has to be gone before the second starts: it would still hold the name and
  // answer in its place.
  ASSERT_TRUE(player->wait_for_exit(10s).has_value());
  start_playing_row_0();
  EXPECT_EQ(bus.run("playerctl --player=Velmo loop"), "Track");
  EXPECT_EQ(play_order_shown(player->standard_output()), "单曲循环");
}

TEST_F(MprisTest, AWriteOfAnotherTypeOrToAFixedPropertyIsRefusedAndChangesNothing) {
  start(VELMO_PLAYER_PATH);
  const auto set = [&](const std::string& property, const std::string& value) {
    return bus.run("gdbus call --session " + kDestination +
                   " --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player " + property +
                   " \"" + value + "\" 2>&1");
  };
  const struct {
    const char* property;
    const char* value;
    const char* error;
  } writes[] = {
      {"Shuffle", "<'yes'>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Shuffle", "<int32 2>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Shuffle", "<nan>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"LoopStatus", "<int32 1>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Volume", "<'0.2'>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Volume", "<uint32 0>", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"CanPlay", "<true>", "org.freedesktop.DBus.Error.PropertyReadOnly"},
      {"Loudness", "<1.0>", "org.freedesktop.DBus.Error.UnknownProperty"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(std::string(w.property) + " " + w.value);
    EXPECT_NE(set(w.property, w.value).find(w.error), std::string::npos);
  }
  EXPECT_EQ(player_property("Shuffle"), "(<false>,)");
  EXPECT_EQ(player_property("LoopStatus"), "(<'None'>,)");
  EXPECT_EQ(player_property("Volume"), "(<1.0>,)");

  EXPECT_EQ(set("Shuffle", "<true>"), "()");
  EXPECT_TRUE(poll_until([&] { return player_property("Shuffle") == "(<true>,)"; }))
      << player_property("Shuffle");
}

TEST_F(MprisTest, QuitIsAnsweredAndEndsThePlayerWithStatusZero) {
  // The reply leaves from Qt's bus thread while the process is ending: a
  // lost one shows only now and then, hence a few rounds.
  for (int round = 0; round < 3; ++round) {
    // Each round replaces a player that has already exited, as the assertion at the end of the
    // loop body ensures.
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
  // The call below allows 5 s for the reply. If it were held back until the box is closed, which
  // nobody does here, gdbus would print an error instead of "()".
  start(VELMO_PLAYER_PATH);
  // With the entry empty, ▶ shows its reminder box and waits for the user.
  EXPECT_EQ(bus.run("gdbus call --session --timeout 5 " + kDestination +
                    " --method org.mpris.MediaPlayer2.Player.PlayPause 2>&1"),
            "()");
  EXPECT_EQ(player_property("PlaybackStatus"), "(<'Stopped'>,)") << "the bus is served while the box is open";
  EXPECT_EQ(bus.run("gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Quit 2>&1"),
            "()");
  // Quit has to end the program even with the box still open; an empty optional means that it did
  // not exit within the 10 s.
  const std::optional<int> status = player->wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << player->standard_error();
}

TEST_F(MprisTest, PlayAfterStopPlaysTheTrackFromItsBeginning) {
  start_playing_row_0();
  EXPECT_EQ(player_property("CanPlay"), "(<true>,)");
  // Both commands start from a stop: the second round stops what the first one set playing.
  for (const char* command : {"play", "play-pause"}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(run_commands("playerctl --player=Velmo stop", 1));
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(button(), "▶") << "the button plays once pressed";
    // Silence first, or the tone from before the stop could satisfy hears(0) after the command.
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
  // The commands run after their replies, in the order they came: once a
  // volume sent after them has been set, every one of them has run.
  bus.run("playerctl --player=Velmo volume 0.5");
  ASSERT_TRUE(poll_until([this] { return player_property("Volume") == "(<0.5>,)"; }))
      << player_property("Volume");

  EXPECT_FALSE(player->wait_for_exit(0ms).has_value()) << player->standard_error();
  EXPECT_EQ(player_property("CanPlay"), "(<false>,)");
  EXPECT_EQ(status(), "Stopped");
  EXPECT_EQ(player->standard_output().find("boxes "), std::string::npos)
      << "a command from the bus opened a box:\n"
      << player->standard_output();
}

// Row 0 is ten tones in a row, some 40 s, so that the tone heard tells the
// place.
class MprisSeekTest : public MprisTest {
 protected:
  // Uses `long_service` in place of the fixture's own service, so the tones are those of kTones
  // and hears() with its row numbers does not apply.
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
    // Only builds the command line; command() runs it and waits. The arguments follow the method's
    // name after a space, as gdbus takes them.
    return "gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Player." +
           method_and_arguments;
  }
  // The positions of the Seeked signals that gdbus monitor saw.
  static std::vector<long long> seeked(const std::string& monitor_output) {
    // The optional minus lets a position below zero show up as such instead of being skipped.
    static const std::regex signal(R"(Player\.Seeked \(int64 (-?\d+),\))");
    std::vector<long long> positions;
    for (std::sregex_iterator it(monitor_output.begin(), monitor_output.end(), signal), end; it != end;
         ++it) {
      positions.push_back(std::stoll((*it)[1]));
    }
    return positions;
  }

  // Neighbouring tones differ, but the row repeats after six: 262 sounds at the start and again at
  // the seventh step. A tone alone therefore leaves two places open, and the tests check the
  // position too. Declared before `long_service`, whose initialiser reads it along with `tracks`.
  const std::vector<int> kTones = {262, 392, 523, 659, 784, 988, 262, 392, 523, 659};
  TempFolder tracks;
  // 601 is the number that appears in the track's object path, /org/velmo/track/601, in the
  // SetPosition calls below.
  standin::StandIn long_service{{probe_finds(tone_sequence_track(tracks.path(), 601, kTones))}};

 private:
  // The play probe searches for 周杰伦 and plays the first row.
  static standin::CatalogueTrack probe_finds(standin::CatalogueTrack track) {
    // Changes its own copy. The function is static because it runs while the fixture's members are
    // still being initialised.
    track.artist = "周杰伦";
    return track;
  }
};

TEST_F(MprisSeekTest, PlayerctlPositionSeeksAndEverySeekIsSignalled) {
  const std::unique_ptr<ChildProcess> monitor = watch_bus();
  ASSERT_TRUE(monitor);
  start_playing_the_long_track();
  EXPECT_EQ(player_property("CanSeek"), "(<true>,)");
  // The length comes in microseconds; divided by 1e6 it is some 40 s, ten steps of the tone
  // sequence.
  const double length = std::stod(bus.run("playerctl --player=Velmo metadata mpris:length")) / 1e6;
  EXPECT_NEAR(length, 10 * kToneSequenceStepSeconds, 0.5);
  EXPECT_TRUE(seeked(monitor->standard_output()).empty()) << "a track's start is no seek";

  command("playerctl --player=Velmo position 30");
  // The track plays on while playerctl asks, hence half a second of tolerance; the signal below
  // holds the place of the seek itself and is checked to 0.05 s.
  EXPECT_NEAR(position_seconds(), 30.0, 0.5);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 30.3)));
  ASSERT_TRUE(poll_until([&] { return seeked(monitor->standard_output()).size() == 1; }));
  EXPECT_NEAR(seeked(monitor->standard_output())[0] / 1e6, 30.0, 0.05);

  command("playerctl --player=Velmo position 12-");  // Seek, relative
  // 30 − 12 = 18, plus the time the checks above have taken; 18.5 ± 0.8 covers 17.7 to 19.3.
  EXPECT_NEAR(position_seconds(), 18.5, 0.8);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 18.7)));

  command("playerctl --player=Velmo position 100-");  // clamped to the start
  EXPECT_LT(position_seconds(), 0.8);
  EXPECT_TRUE(hears_tone(kTones[0]));
  // Three seeks, three signals, the clamped one included: about 18 s less 100 s would be negative,
  // and the signal gives the 0 actually reached.
  ASSERT_TRUE(poll_until([&] { return seeked(monitor->standard_output()).size() == 3; }));
  EXPECT_EQ(seeked(monitor->standard_output())[2], 0);

  // However far, forwards: the end, which ends the track; never a wrapped sum.
  command(call("Seek 9223372036854775807"));
  EXPECT_TRUE(status_becomes("Stopped")) << status();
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
    // A few milliseconds either way are the stream settling on the frame at
    // the place sought, once the range that brings it arrives.
    EXPECT_GE(after, before - 0.05) << "not moved back";
    EXPECT_LT(after, before + 1.0) << "not moved on";
  }
  command(call("Seek 100000000"));  // past the end: the track ends
  EXPECT_TRUE(status_becomes("Stopped"));
  EXPECT_EQ(player_property("CanSeek"), "(<false>,)");
}

// The long track's tones, all as loud, tell how loud the player plays.
class MprisVolumeTest : public MprisSeekTest {
 protected:
  // A second argument, as in {"play", "40"}, has the probe move the volume bar. Does not wait for
  // a tone; level_becomes() waits for the sound.
  void start_playing(const std::vector<std::string>& arguments = {"play"}) {
    start_with_service(VELMO_PLAYER_PROBE_PATH, arguments, long_service.host());
    ASSERT_TRUE(status_becomes("Playing")) << status();
  }
  // The sound becomes `gain` times the tones' level, within 10 %.
  bool level_becomes(double gain) {
    // The tolerance is a share of the expected level, so quiet levels are held as strictly as loud
    // ones: for a gain of 0.027 the band is 0.0243 to 0.0297 of the tone's level.
    const double expected = kToneLevel * gain;
    return poll_until([&] { return std::abs(heard_level(home / "sound.raw") - expected) <= expected * 0.1; },
                      5s);
  }
  double volume() const {
    return std::strtod(bus.run("playerctl --player=Velmo volume 2>/dev/null").c_str(), nullptr);
  }
  // The value of the volume bar the play probe wrote last.
  std::string bar() const {
    const std::string out = player->standard_output();
    const std::size_t line = out.rfind("volume_bar ");
    if (line == std::string::npos) return {};
    return out.substr(line + 11, out.find('\n', line) - line - 11);
  }
  // Waits for the exit as well, so that start_playing() can follow directly in the same `home`.
  void quit() {
    bus.run("gdbus call --session " + kDestination + " --method org.mpris.MediaPlayer2.Quit");
    ASSERT_TRUE(player->wait_for_exit(10s).has_value()) << "still running";
  }
  // The volumes that gdbus monitor saw announced, in order.
  static std::vector<double> volumes_announced(const std::string& monitor_output) {
    static const std::regex volume(R"('Volume': <([-0-9.e]+)>)");
    std::vector<double> volumes;
    // Changes without a volume are passed over, so the size of the result is the number of volume
    // announcements.
    for (const std::string& change : announced_changes(monitor_output)) {
      std::smatch match;
      if (std::regex_search(change, match, volume)) volumes.push_back(std::stod(match[1]));
    }
    return volumes;
  }
};

TEST_F(MprisVolumeTest, PlayerctlVolumeMovesTheBarAndTheSoundAndTheNextRunKeepsIt) {
  start_playing();
  ASSERT_TRUE(level_becomes(1.0)) << heard_level(home / "sound.raw");
  EXPECT_EQ(player_property("Volume"), "(<1.0>,)");

  command("playerctl --player=Velmo volume 0.3");
  EXPECT_EQ(bar(), "30");
  // The gain is the cube of the volume: 0.3 gives 0.027, while the bar and the property keep the
  // plain 30 % and 0.3.
  EXPECT_TRUE(level_becomes(0.3 * 0.3 * 0.3)) << heard_level(home / "sound.raw");
  EXPECT_NEAR(volume(), 0.3, 1e-9);

  // Values outside 0 to 1 are clamped, -0.5 to 0 and 1.7 to 1. The 0.3 has to stay last, as the
  // next run is expected to start with it.
  const struct {
    const char* written;
    const char* bar;
    double read;
  } writes[] = {{"-0.5", "0", 0.0}, {"1.7", "100", 1.0}, {"0.3", "30", 0.3}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.written);
    // The value is written as a variant in angle brackets; the single quotes keep the shell from
    // taking them for redirections.
    command("gdbus call --session " + kDestination +
            " --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player Volume '<" +
            w.written + ">'");
    EXPECT_EQ(bar(), w.bar);
    EXPECT_NEAR(volume(), w.read, 1e-9);
  }

  quit();  // at once: the last change is written as the window closes
  start_playing();
  EXPECT_NEAR(volume(), 0.3, 1e-9) << "read at start-up";
  EXPECT_EQ(bar(), "30");
  EXPECT_TRUE(level_becomes(0.3 * 0.3 * 0.3)) << heard_level(home / "sound.raw");
}

TEST_F(MprisVolumeTest, AMoveOfTheBarAndAWriteFromTheBusAreEachAnnouncedOnce) {
  const std::unique_ptr<ChildProcess> monitor = watch_bus();
  ASSERT_TRUE(monitor);
  start_playing({"play", "40"});  // moves the bar to 40 % once the track sounds
  EXPECT_TRUE(level_becomes(0.4 * 0.4 * 0.4)) << heard_level(home / "sound.raw");
  ASSERT_TRUE(poll_until([&] { return volumes_announced(monitor->standard_output()).size() == 1; }))
      << monitor->standard_output();
  EXPECT_DOUBLE_EQ(volumes_announced(monitor->standard_output())[0], 0.4);

  command("playerctl --player=Velmo volume 0.3");
  ASSERT_TRUE(poll_until([&] { return volumes_announced(monitor->standard_output()).size() == 2; }))
      << monitor->standard_output();
  EXPECT_DOUBLE_EQ(volumes_announced(monitor->standard_output())[1], 0.3);
  // Gives a second announcement of the same change time to arrive; waiting for the size to become
  // 2 would not notice a third.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(volumes_announced(monitor->standard_output()).size(), 2u) << monitor->standard_output();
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
    // New for each case, so the sound file of an earlier case cannot pass for this one's.
    TempFolder home;
    standin::StandIn service;
    // Without an X display, libdbus cannot start a bus of its own either.
    std::vector<std::string> arguments = {"-u", "DISPLAY"};
    // env(1) wants its options first, then the assignments, then the program: "-u DISPLAY", the
    // case's setting, the probe and its "play". Applied by env, the setting acts on top of what
    // player_environment() hands over.
    arguments.insert(arguments.end(), c.bus_setting.begin(), c.bus_setting.end());
    arguments.insert(arguments.end(), {VELMO_PLAYER_PROBE_PATH, "play"});
    ChildProcess player("env", player_environment(home, service.host(), ChildSound::to_file), home.path(),
                        arguments);

    const int tone = tone_frequency(row(0));
    // The sound comes first, so the output is examined only after the player has come through its
    // start and search.
    EXPECT_TRUE(poll_until([&] { return heard_tone(home / "sound.raw") == tone; }))
        << player.standard_error();
    EXPECT_FALSE(player.wait_for_exit(0ms).has_value());
    const std::string output = player.standard_output() + player.standard_error();
    // Matches "dbus" and "D-Bus" in either letter case, on both output streams.
    EXPECT_FALSE(std::regex_search(output, std::regex("d-?bus", std::regex::icase))) << output;
    EXPECT_EQ(player.standard_error().find("velmo-player: "), std::string::npos) << player.standard_error();
  }
}

}  // namespace
}  // namespace velmo::testing_support
