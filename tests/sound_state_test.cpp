// The sound's state as the player façade reports it, and the announcements
// of its changes, with the real audio library on SDL's disk driver.
#include <atomic>
#include <memory>

#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class SoundStateTest : public PlaybackTest {
 protected:
  SoundStateTest() {
    player::on_sound_change([changes = changes] { ++*changes; });
  }
  ~SoundStateTest() override { player::on_sound_change({}); }

  // Waits for the next announcement after `seen` of them.
  bool announced_after(int seen) {
    return wait_until([this, seen] { return *changes > seen; });
  }

  std::shared_ptr<std::atomic<int>> changes = std::make_shared<std::atomic<int>>(0);
};

TEST_F(SoundStateTest, FollowsPauseResumeAndStop) {
  play_and_hear(0);
  EXPECT_EQ(player::sound_state(), player::SoundState::playing);

  const struct {
    const char* what;
    void (*command)();
    player::SoundState after;
  } steps[] = {
      {"pause", player::pause, player::SoundState::paused},
      {"resume", player::resume, player::SoundState::playing},
      {"stop", player::stop, player::SoundState::stopped},
  };
  for (const auto& step : steps) {
    const int seen = *changes;
    step.command();
    EXPECT_TRUE(announced_after(seen)) << step.what;
    EXPECT_EQ(player::sound_state(), step.after) << step.what;
  }
}

TEST_F(SoundStateTest, ATrackPlayedToItsEndIsStoppedAndSaysSo) {
  play_and_hear(1);
  const int seen = *changes;
  // The tone lasts four seconds; the announcement comes from the audio thread.
  ASSERT_TRUE(wait_until([this, seen] { return *changes > seen; }, 6s));
  EXPECT_EQ(player::sound_state(), player::SoundState::stopped);
  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s)) << "silence follows";
  EXPECT_EQ(pause_resume(state), "||") << "the button keeps its text";
}

}  // namespace
}  // namespace velmo::testing_support
