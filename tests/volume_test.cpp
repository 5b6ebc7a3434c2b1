// How loud the player plays: the gain's curve and its ramp, the volume bar,
// the mute button and their keys, heard in the sound the disk driver writes,
// and the listener's choice kept in the settings file.
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/band/volume.h"
#include "app/core/settings_file.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/window.h"
#include "playback/player.h"
#include "playback/volume.h"
#include "player_fixture.h"
#include "tone_detector.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// The cube makes 0.3 into 0.027, and volumes outside the range count as the nearest end. NaN
// compares false with both bounds and would slip through a plain clamp, so its case demands
// silence.
TEST(VolumeCurveTest, TheGainIsTheCubeOfTheVolumeClampedToZeroAndOne) {
  const struct {
    double volume;
    float gain;
  } cases[] = {
      {0.0, 0.0f},   {0.1, 0.001f}, {0.3, 0.027f},
      {0.5, 0.125f}, {0.9, 0.729f}, {1.0, 1.0f},
      {-0.4, 0.0f},  {1.7, 1.0f},   {std::numeric_limits<double>::quiet_NaN(), 0.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(player::gain_for_volume(c.volume), c.gain, 1e-6) << c.volume;
}

// A gain change is spread over the frames of a callback: the first frame still has the old gain
// and the last one has the new. The next callback then starts at the gain reached, so there is no
// jump between the two either.
TEST(VolumeRampTest, AChangeGoesStepByStepAcrossOneCallbackAndTheNextGoesOnFromThere) {
  constexpr std::size_t kFrames = 1024;
  constexpr std::int16_t kLoud = 20000;
  std::vector<std::int16_t> callback(kFrames * 2, kLoud);
  player::scale_samples(callback.data(), kFrames, 2, 1.0f, 0.125f);
  EXPECT_EQ(callback.front(), kLoud) << "from the old gain";
  // An eighth of 20000 is 2500.
  EXPECT_EQ(callback.back(), kLoud / 8) << "to the new one";
  // The fall of 17500 over 1023 steps is 17 in whole numbers; the extra 1 leaves room for
  // rounding, so a step may be 18 at most.
  const int largest_step = (kLoud - kLoud / 8) / static_cast<int>(kFrames - 1) + 1;
  for (std::size_t frame = 1; frame < kFrames; ++frame) {
    // Samples are interleaved: a frame's left sample is at twice its index and the right one
    // follows.
    const int left = callback[frame * 2];
    ASSERT_EQ(left, callback[frame * 2 + 1]) << "both channels alike, frame " << frame;
    const int before = callback[(frame - 1) * 2];
    ASSERT_LE(left, before) << "frame " << frame;
    ASSERT_LE(before - left, largest_step) << "no jump: a click, frame " << frame;
  }
  // Equal gains at both ends mean no ramp, so every sample is scaled alike. Negative samples are
  // used to check the other sign.
  std::vector<std::int16_t> next(kFrames * 2, -kLoud);
  player::scale_samples(next.data(), kFrames, 2, 0.125f, 0.125f);
  for (const std::int16_t sample : next) ASSERT_EQ(sample, -kLoud / 8);
}

// Replaces the catalogue with a single long tone, so that any change in the level heard comes from
// the volume and not from the music. Levels are read from the file the disk driver writes, which
// lags behind the controls; hence the helpers wait for a level instead of reading it once.
class VolumeTest : public PlayerTest {
 protected:
  VolumeTest() { point_client_at(music.host()); }

  // Plays the track and waits until it is heard at `gain` times the tone's level.
  void play_the_track(double gain = 1.0) {
    search("测试");
    double_click_row(0);
    ASSERT_TRUE(level_becomes(gain, 5s)) << "heard at " << level();
  }
  static double level() { return heard_level(std::getenv("SDL_DISKAUDIOFILE")); }
  // The sound becomes `gain` times the tone's level, within 10 %.
  static bool level_becomes(double gain, std::chrono::milliseconds timeout = 2s) {
    // The tolerance is relative: a gain of 0.125 accepts 0.1125 to 0.1375 times the tone. At a
    // gain of 0 it shrinks to nothing, so silence is tested for directly instead.
    const double expected = kToneLevel * gain;
    return wait_until([expected] { return std::abs(level() - expected) <= expected * 0.1; }, timeout);
  }
  void press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // What a key does depends on the widget that has the focus, and the focus may arrive late, so
    // the key is sent only once it is there.
    focus->setFocus();
    ASSERT_TRUE(wait_until([focus] { return focus->hasFocus(); }, 1s));
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
  }
  int bar() const { return state.volume.volume_bar->value(); }
  bool muted() const { return state.volume.mute_button->isChecked(); }

  TempFolder tracks;
  // One tone for 16 s, long enough for every step.
  standin::StandIn music{{tone_sequence_track(tracks.path(), 701, {392, 392, 392, 392})}};
};

TEST_F(VolumeTest, TheBarScalesWhatIsHeardByTheCubeAndMuteSilencesIt) {
  play_the_track();
  const struct {
    int percent;
    double gain;
  } steps[] = {{50, 0.125}, {20, 0.008}, {80, 0.512}, {100, 1.0}, {50, 0.125}};
  // Goes down and up, since a gain applied on top of the last one would pass a single step but not
  // the way back. The last step leaves the bar at 50, which the mute checks below rely on.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.percent);
    state.volume.volume_bar->setValue(step.percent);  // as a drag moves it
    EXPECT_TRUE(level_becomes(step.gain)) << "heard at " << level();
  }

  click(state.volume.mute_button);
  // Muted has to be exact silence, not just a level too low to notice.
  EXPECT_TRUE(wait_until([] { return level() == 0.0; }, 2s)) << "heard at " << level();
  EXPECT_TRUE(muted());
  EXPECT_EQ(bar(), 50) << "the bar keeps the volume";
  // Muting makes the effective volume 0 and leaves the bar alone, which is how the second click
  // finds its way back to 0.5.
  EXPECT_EQ(volume_fraction(state), 0.0);

  click(state.volume.mute_button);
  EXPECT_TRUE(level_becomes(0.125)) << "heard at " << level();
  EXPECT_FALSE(muted());
  EXPECT_EQ(volume_fraction(state), 0.5);
}

// Moves the bar while nothing plays. The first level waited for is the cube of 0.5, so the track
// has to pick up a volume chosen earlier.
TEST_F(VolumeTest, AVolumeSetBeforeTheFirstTrackHoldsForIt) {
  state.volume.volume_bar->setValue(50);
  play_the_track(0.125);
}

// Looks at every 10 ms window from the mute onwards, as a level read now and then could miss a
// short burst at the start of the track.
TEST_F(VolumeTest, MutedBeforeTheFirstTrackItNeverSoundsNotEvenForACallback) {
  const char* const output = std::getenv("SDL_DISKAUDIOFILE");
  const auto written = [output] {
    std::error_code none_yet;  // no output opened yet in this process
    // The overload with an error code reports a file that does not exist instead of throwing, and
    // such a file counts as 0 bytes.
    const std::uintmax_t size = std::filesystem::file_size(output, none_yet);
    return none_yet ? 0 : size;
  };
  click(state.volume.mute_button);
  // An earlier test's track may still sound, muted over the next callback:
  // once two more are in the file, its sound has gone.
  const std::uintmax_t at_mute = written();
  // Size 0 means that no output has written yet, so there is no older sound to wait out.
  if (at_mute > 0) {
    ASSERT_TRUE(wait_until([&] { return written() >= at_mute + 2 * 1024 * 4; }, 2s));
  }
  // Taken after that wait, so the tail of an earlier track lies before this offset and is not
  // counted.
  const std::uintmax_t from = written();
  search("测试");
  double_click_row(0);
  ASSERT_TRUE(wait_until([] { return player::position() >= 500ms; }, 5s)) << "it plays";
  // The disk driver writes a callback's sound after the callback: the file
  // may still be a step behind the position.
  ASSERT_TRUE(wait_until([&] { return sounding_windows(output, from).size() >= 50u; }, 2s));
  const std::vector<bool> windows = sounding_windows(output, from);
  EXPECT_EQ(std::count(windows.begin(), windows.end(), true), 0) << "sounding 10 ms windows";
  // The counterproof: the tone comes at full level as soon as the mute is lifted, so the silence
  // was the mute's doing and not a track that failed to play.
  click(state.volume.mute_button);
  EXPECT_TRUE(level_becomes(1.0)) << "heard at " << level();
}

// The presses build on one another, so their order matters: from 100 the bar goes to 95, 90 and
// 95, and the press that lifts the mute also moves it up to 100. There it stays, as 100 is the
// top.
TEST_F(VolumeTest, ControlUpAndDownMoveItFivePercentAndMMutesExceptInTheEntry) {
  point_client_at(service.host());  // rows to move through
  search("周杰伦");
  QWidget* list = state.widgets.text;
  QLineEdit* entry = state.widgets.entry;
  const struct {
    const char* what;
    QWidget* focus;
    int key;
    Qt::KeyboardModifiers modifiers;
    int bar;
    bool muted;
  } presses[] = {
      {"Ctrl+↓ in the list", list, Qt::Key_Down, Qt::ControlModifier, 95, false},
      {"Ctrl+↓ again", list, Qt::Key_Down, Qt::ControlModifier, 90, false},
      {"Ctrl+↑ on the bar", state.volume.volume_bar, Qt::Key_Up, Qt::ControlModifier, 95, false},
      {"M in the list", list, Qt::Key_M, Qt::NoModifier, 95, true},
      {"Ctrl+↑ unmutes", state.widgets.bottonPlay, Qt::Key_Up, Qt::ControlModifier, 100, false},
      {"Ctrl+↑ at the top", list, Qt::Key_Up, Qt::ControlModifier, 100, false},
      {"M on a button", state.widgets.bottonPlay, Qt::Key_M, Qt::NoModifier, 100, true},
      {"M again", list, Qt::Key_M, Qt::NoModifier, 100, false},
      {"M in the entry is typed", entry, Qt::Key_M, Qt::NoModifier, 100, false},
      {"↓ in the list is the list's", list, Qt::Key_Down, Qt::NoModifier, 100, false},
  };
  // The search left its text in the entry. Emptied, it can be compared with the one letter typed
  // later.
  entry->clear();
  state.widgets.text->setCurrentRow(0);
  for (const auto& p : presses) {
    SCOPED_TRACE(p.what);
    press(p.focus, p.key, p.modifiers);
    EXPECT_EQ(bar(), p.bar);
    EXPECT_EQ(muted(), p.muted);
    EXPECT_EQ(state.volume.volume_bar->accessibleDescription(), QString("%1%").arg(p.bar));
  }
  EXPECT_EQ(entry->text(), "m");
  // The list began at row 0 and ends at row 1: the plain arrow moved it, and the arrows with Ctrl
  // did not.
  EXPECT_EQ(state.widgets.text->currentRow(), 1);
}

TEST_F(VolumeTest, TheControlsSitInTheBandAndTellScreenReadersTheirState) {
  const struct {
    QWidget* control;
    QRect place;
    const char* name;
  } controls[] = {
      {state.volume.mute_button, {336, 403, 22, 20}, "静音"},
      {state.volume.volume_bar, {360, 403, 66, 20}, "音量"},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(c.control->geometry(), c.place) << c.name;
    EXPECT_EQ(c.control->accessibleName(), c.name);
  }
  // Drawn at a fixed size, so that the picture can be compared with the one shown after muting.
  const QImage speaker = state.volume.mute_button->icon().pixmap(16).toImage();
  EXPECT_FALSE(speaker.isNull()) << "a speaker";
  EXPECT_EQ(state.volume.mute_button->accessibleDescription(), "未静音");
  EXPECT_EQ(state.volume.volume_bar->accessibleDescription(), "100%");
  click(state.volume.mute_button);
  EXPECT_EQ(state.volume.mute_button->accessibleDescription(), "已静音");
  const QImage crossed_out = state.volume.mute_button->icon().pixmap(16).toImage();
  EXPECT_FALSE(crossed_out.isNull());
  // A listener who sees the screen must be able to tell the states apart too, so the pictures may
  // not be equal.
  EXPECT_NE(crossed_out, speaker);
}

TEST_F(VolumeTest, WhatTheListenerSetIsWrittenOnceTheyStopAndAtExit) {
  // Points the settings at a file in the test's own home before anything is changed, so that its
  // appearance below is due to the changes made here.
  state.settings.file = home / "config" / "velmo" / "settings.ini";
  // Three values in quick succession, as a drag gives them; the last one, 45, is what has to be
  // kept.
  for (const int percent : {70, 60, 45}) state.volume.volume_bar->setValue(percent);
  click(state.volume.mute_button);
  EXPECT_TRUE(wait_until([this] { return std::filesystem::exists(state.settings.file); }, 3s));
  QVariantMap kept = read_settings(state.settings.file, output.sink()).values;
  EXPECT_EQ(kept["volume"].toInt(), 45);
  EXPECT_EQ(kept["muted"].toString(), "true");

  press(state.widgets.text, Qt::Key_M);  // unmuted; the window closes at once
  // There is no wait after the key, so a change not yet written has to reach the file on the way
  // out.
  take_way_out(state);
  kept = read_settings(state.settings.file, output.sink()).values;
  EXPECT_EQ(kept["muted"].toString(), "false");
  EXPECT_EQ(kept["volume"].toInt(), 45);
  EXPECT_EQ(output.diagnostics() + output.failures(), "");
}

// The volume and mute as the settings file keeps them: a spoilt value gives
// its default, and one line names what was spoilt.
TEST_F(VolumeTest, ASpoiltVolumeOrMuteGivesItsDefaultAndOneLine) {
  const struct {
    const char* what;
    QVariantMap kept;
    int volume;  // what is taken
  } cases[] = {
      {"a volume out of range", {{"volume", 250}, {"muted", "false"}}, 100},
      {"a volume that is no number", {{"volume", "loud"}}, 100},
      {"a muted that is no truth value", {{"volume", 40}, {"muted", "perhaps"}}, 40},
  };
  const std::filesystem::path file = home / "config/velmo/settings.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes the spoilt values through the normal writer, so the file itself is well formed and
    // just the values are wrong.
    ASSERT_TRUE(write_settings(file, c.kept, output.sink()));
    output.clear();
    // A second state on the same file plays the part of the next start, leaving the fixture's own
    // window alone.
    AppState next(state.client, state.folders);
    // Set before the settings are opened, or the line about the spoilt value would not be caught.
    next.diagnostics = output.sink();
    // The settings come before the window, as the bar is expected to show the value taken from
    // them once it is built.
    open_settings(next, file);
    build_window(next);
    EXPECT_EQ(next.volume.percent, c.volume);
    // Two of the cases are false by default and one by the file. A mute that is absent adds no
    // line of its own, as the case without one shows.
    EXPECT_FALSE(next.volume.muted);
    EXPECT_EQ(next.volume.volume_bar->value(), c.volume);
    const std::string lines = output.diagnostics();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_EQ(output.failures(), "");
  }
}

}  // namespace
}  // namespace velmo::testing_support
