// Tracks that sound while they arrive: over a line just fast enough, a line
// too slow, a line cut part-way, and two choices made while both download.
#include <QPushButton>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

// The stand-in's tones are 128 kbit/s MP3s of 4 s.
constexpr std::size_t kToneBytesPerSecond = 16000;
constexpr auto kToneLength = 4000ms;

// Works from both ends of a run: the service, which paces, cuts or spoils the MP3 of a row's track
// id, and the raw file the audio driver writes, whose size tells how much sound has gone out.
class StreamingPlaybackTest : public PlaybackTest {
 protected:
  std::int64_t rid(int row) const { return catalogue()[row].rid; }
  void pace_mp3(int row, std::size_t bytes_per_second) { service.set_mp3_pace(rid(row), bytes_per_second); }
  bool download_completed(int row) const {
    const std::vector<std::int64_t> completed = service.completed_mp3s();
    return std::find(completed.begin(), completed.end(), rid(row)) != completed.end();
  }
  // The variable must be set, since a path cannot be built from null; IsolatedEnvironment sets it
  // for the process.
  static std::filesystem::path sound_file() { return std::getenv("SDL_DISKAUDIOFILE"); }
  static std::size_t sound_written() {
    // A file not made yet counts as 0 bytes; with the error_code, file_size reports that without
    // throwing.
    std::error_code missing;
    const auto size = std::filesystem::file_size(sound_file(), missing);
    return missing ? 0 : static_cast<std::size_t>(size);
  }
  // The output's last buffers have reached the file: two more callbacks
  // (1024 frames of 16-bit stereo each) have been written since now.
  static bool sound_file_catches_up() {
    // Fixed once, as the goal must not move with the growing file. Two callbacks are 2 * 1024 * 4
    // = 8192 bytes, about 46 ms of sound.
    const std::size_t now = sound_written();
    return wait_until([now] { return sound_written() >= now + 2 * 1024 * 4; }, std::chrono::seconds(2));
  }
  static bool workers_end(std::chrono::milliseconds timeout = 15s) {
    return wait_until([] { return player::live_workers() == 0; }, timeout);
  }
};

TEST_F(StreamingPlaybackTest, ADamagedStretchInTheMiddlePlaysThrough) {
  service.set_misbehaviour(standin::Misbehaviour::mp3_damaged);
  output.clear();
  play_and_hear(2);
  ASSERT_TRUE(workers_end());
  ASSERT_TRUE(
      wait_until([] { return player::sound_state() == player::SoundState::stopped; }, kToneLength + 2s));
  // Some 0.2 s of the four seconds are lost with the damaged bytes, no more.
  EXPECT_GT(player::position(), kToneLength - 500ms) << "the rest of the track was never heard";
  EXPECT_TRUE(output.failure_lines().empty()) << output.failures();
}

TEST_F(StreamingPlaybackTest, AWavServedAsTheMp3FailsWithOneLineAndNoFile) {
  service.set_misbehaviour(standin::Misbehaviour::mp3_wav);
  output.clear();
  double_click_row(2);
  ASSERT_TRUE(workers_end());
  const std::vector<std::string> failures = output.failure_lines();
  ASSERT_EQ(failures.size(), 1u) << output.failures();
  // rfind from position 0 can match only at the start, so this is a prefix test that does not
  // search the whole line.
  EXPECT_EQ(failures[0].rfind("velmo-player: playback worker failed: cannot load ", 0), 0u) << failures[0];
  EXPECT_NE(failures[0].find(": no MP3 frame in it"), std::string::npos) << failures[0];
  EXPECT_TRUE(cached_track_files().empty());
  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s)) << "heard " << heard_now();
}

TEST_F(StreamingPlaybackTest, SoundStartsWhileTheTrackArrivesAndTheCacheFileEndsWhole) {
  // 20000 bytes a second against the 16000 that playing uses: the line stays ahead, yet 3.3 s is
  // more than the 2 s allowed below for the tone, so it must sound before the download ends.
  pace_mp3(2, kToneBytesPerSecond * 5 / 4);  // the whole track takes 3.3 s
  double_click_row(2);
  ASSERT_TRUE(hears(2, 2s)) << "heard " << heard_now();
  EXPECT_FALSE(download_completed(2)) << "heard before the last byte went out";
  EXPECT_EQ(player::live_workers(), 1);

  ASSERT_TRUE(workers_end());
  // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two MP3s in full.
  EXPECT_TRUE(read_file(cache_file(2)) == service.mp3_bytes(rid(2))) << "the cache file has the served bytes";
  EXPECT_EQ(cached_track_files().size(), 1u) << "no temporary file is left";
  EXPECT_EQ(heard_now(), tone_of(2)) << "plays on after its download";
}

TEST_F(StreamingPlaybackTest, ASlowLineFallsSilentThenGoesOnAndNothingIsSkipped) {
  pace_mp3(3, kToneBytesPerSecond * 3 / 5);  // 6.8 s for 4 s of sound
  // Run in one process with the others, a test may leave its track playing,
  // which would sound on here until this one does: it is halted, and its
  // last callbacks are in the file before the sound is counted.
  player::stop();
  if (sound_written() > 0) {
    ASSERT_TRUE(sound_file_catches_up());
  }
  const std::size_t from = sound_written();
  double_click_row(3);
  ASSERT_TRUE(hears(3, 3s)) << "heard " << heard_now();
  EXPECT_FALSE(download_completed(3)) << "heard before the last byte went out";
  ASSERT_TRUE(workers_end());
  ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }, 6s));
  ASSERT_TRUE(sound_file_catches_up());

  const std::vector<bool> windows = sounding_windows(sound_file(), from);
  const auto sounding = std::count(windows.begin(), windows.end(), true);
  int stretches = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) stretches += windows[i] && (i == 0 || !windows[i - 1]);
  EXPECT_GE(stretches, 2) << "silent while the line was behind, then on again";
  // A window counts when the sound covers any of it: each stretch may gain
  // up to two windows of 10 ms.
  EXPECT_GE(sounding * 10, kToneLength.count() - 30) << stretches << " stretches";
  EXPECT_LE(sounding * 10, kToneLength.count() + 20 * stretches + 30) << stretches << " stretches";
}

TEST_F(StreamingPlaybackTest, ACutTransferStopsTheSoundAndLeavesNoFileAndOneFailure) {
  // One second of sending brings three seconds of sound.
  pace_mp3(4, 3 * kToneBytesPerSecond);
  // 48000 bytes are gone after 1 s and hold 3 s of sound, so some 2 s are unplayed at the cut:
  // silence within a second cannot come from merely running out.
  service.set_mp3_cut_after(rid(4), 3 * kToneBytesPerSecond);
  output.clear();
  double_click_row(4);
  ASSERT_TRUE(hears(4, 2s)) << "heard " << heard_now();
  ASSERT_TRUE(workers_end(5s));

  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s)) << "silent within a second of the failure";
  QTest::qWait(300);
  EXPECT_EQ(heard_now(), 0) << "and stays silent";
  EXPECT_EQ(player::sound_state(), player::SoundState::stopped);
  EXPECT_TRUE(cached_track_files().empty()) << "no partial file";
  const std::vector<std::string> failures = output.failure_lines();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("velmo-player: playback worker failed: ", 0), 0u) << failures[0];
}

TEST_F(StreamingPlaybackTest, TheRowChosenLastIsHeardAfterBothDownloadsEnd) {
  pace_mp3(0, kToneBytesPerSecond * 5 / 4);  // 3.3 s
  pace_mp3(1, kToneBytesPerSecond * 5 / 2);  // 1.6 s
  double_click_row(0);
  // Row 0 is heard within 2 s of its 3.3 s download, so it is still arriving when row 1 is chosen.
  ASSERT_TRUE(hears(0, 2s)) << "heard " << heard_now();
  double_click_row(1);  // one worker alive: row 0 falls silent
  EXPECT_TRUE(hears(1, 2s)) << "heard " << heard_now();

  bool first_came_back = false;
  ASSERT_TRUE(wait_until([&] {
    // Sampled at each poll and kept once true, so a return of row 0's tone seen early in the wait
    // is not forgotten by its end.
    first_came_back = first_came_back || heard_now() == tone_of(0);
    return player::live_workers() == 0;
  }));
  const std::vector<std::int64_t> completed = service.completed_mp3s();
  EXPECT_EQ(std::count(completed.begin(), completed.end(), rid(0)), 0)
      << "row 0's download stopped, superseded";
  EXPECT_FALSE(first_came_back) << "the row chosen first never sounds again";
  EXPECT_EQ(heard_now(), tone_of(1));
}

TEST_F(StreamingPlaybackTest, SoundStateFollowsTheTrackAndTheListenerHearsEachChange) {
  struct Seen {
    std::mutex mutex;
    std::vector<player::SoundState> states;
  };
  // Run in one process with the others, a test may leave its track playing:
  // its end is waited for, and the changes are heard from there (its end may
  // be announced a moment later: no change).
  ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }, 5s));
  auto seen = std::make_shared<Seen>();
  seen->states.push_back(player::SoundState::stopped);
  player::on_sound_change([seen] {
    const player::SoundState now = player::sound_state();
    std::lock_guard lock(seen->mutex);
    if (seen->states.empty() || seen->states.back() != now) seen->states.push_back(now);
  });
  const auto states_seen = [seen] {
    std::lock_guard lock(seen->mutex);
    return seen->states;
  };
  using enum player::SoundState;

  play_and_hear(5);
  EXPECT_EQ(player::sound_state(), playing);
  click(state.widgets.bottonPlay);
  EXPECT_EQ(player::sound_state(), paused);
  click(state.widgets.bottonPlay);
  EXPECT_EQ(player::sound_state(), playing);
  EXPECT_TRUE(wait_until([] { return player::sound_state() == stopped; }, 6s))
      << "the track plays to its end";
  EXPECT_TRUE(wait_until([&] { return states_seen().size() == 5; }, 1s));
  player::on_sound_change({});
  EXPECT_EQ(states_seen(), (std::vector<player::SoundState>{stopped, playing, paused, playing, stopped}));
}

}  // namespace
}  // namespace velmo::testing_support
