// Many choices in quick succession, and a long session: nothing crashes,
// nothing is lost, nothing grows.
#include <QPushButton>

#include <algorithm>
#include <map>

#include "app/lyrics/lyrics_files.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class StressTest : public PlaybackTest {
 protected:
  StressTest() { state.lyrics.enabled = true; }  // every choice asks for its lyrics too
  // The tracks in the playback cache, once no partial file is left: the
  // lyrics of a choice superseded meanwhile may still be being kept.
  std::set<std::string> settled_track_files() const {
    const auto partial = [this] {
      const std::set<std::string> names = files_in(state.folders.playback_cache);
      return std::any_of(names.begin(), names.end(),
                         [](const std::string& name) { return name.ends_with(".part"); });
    };
    wait_until([&] { return !partial(); });
    return track_files_in(state.folders.playback_cache);
  }

  // The current track's lyrics are in and kept beside it: the lyrics thread
  // holds no connection or file of theirs open.
  bool lyrics_kept() const {
    return state.lyrics.known &&
           std::filesystem::exists(kept_lyrics_file(state.folders.playback_cache, state.current->rid));
  }
};

std::size_t open_file_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(StressTest, FiftyQuickChoicesWhilePausingAndSearching) {
  // Downloads of 0.1 to 1.5 s, and one row slower, chosen a little before
  // the last choice, so that its download ends after the last choice's.
  const int slowest_row = 5;
  const int last_row = (49 * 7) % 30;
  for (int row = 0; row < 30; ++row) delay_mp3(row, std::chrono::milliseconds(100 + (row * 367) % 1400));
  delay_mp3(slowest_row, 3s);

  for (int i = 0; i < 50; ++i) {
    double_click_row(i == 45 ? slowest_row : (i * 7) % 30);
    if (i % 10 == 9) click(state.widgets.bottonPlay);
    if (i % 15 == 14) search("周杰伦");
    QTest::qWait(40);
  }
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 30s));

  std::map<std::string, std::int64_t> rid_of_file;
  for (const auto& track : catalogue())
    rid_of_file[player::track_file_name(track.name, track.artist)] = track.rid;
  const std::set<std::string> cached = settled_track_files();
  EXPECT_FALSE(cached.empty());
  for (const std::string& name : cached) {
    ASSERT_TRUE(rid_of_file.count(name)) << "unexpected file " << name;
    EXPECT_TRUE(read_file(state.folders.playback_cache / name) == service.mp3_bytes(rid_of_file[name]))
        << name;
  }

  ASSERT_TRUE(wait_until([this] {
    return !service.completed_mp3s().empty() &&
           service.completed_mp3s().back() == catalogue()[slowest_row].rid;
  }));
  // The last word was || (at i == 49): the track waits, paused, for ▶.
  ASSERT_EQ(pause_resume(state), "▶");
  click(state.widgets.bottonPlay);
  EXPECT_TRUE(hears(last_row)) << "the row chosen last is heard, though another download ended after it";
}

TEST_F(StressTest, ThirtyTracksInARowLeaveNoFilesOrMemoryBehind) {
  // The first tracks open the audio output and warm the caches.
  for (int row = 0; row < 4; ++row) play_and_hear(row);
  ASSERT_TRUE(wait_until([this] { return player::live_workers() == 0 && lyrics_kept(); }));
  const std::size_t descriptors = open_file_descriptors();
  const long resident = resident_kib();

  for (int row = 4; row < 30; ++row) play_and_hear(row);
  // The rows near the end of the list ask for the next page, whose own
  // connection is open until its answer is in.
  ASSERT_TRUE(
      wait_until([this] { return player::live_workers() == 0 && lyrics_kept() && !state.paging.asking; }));
  // One more at most for the track now playing, and one for the connection
  // pool (four idle handles at most), which a choice's lyrics, asked for
  // beside its look-up and its download, may have grown by one.
  EXPECT_LE(open_file_descriptors(), descriptors + 2) << "the track now playing and the pool may differ";
#ifndef VELMO_SANITIZED  // sanitizers hold on to freed memory and thread histories
  EXPECT_LT(resident_kib() - resident, 8 * 1024) << "KiB grown over 26 tracks";
#endif
  std::printf("resident memory grew by %ld KiB over 26 tracks\n", resident_kib() - resident);
}

}  // namespace
}  // namespace velmo::testing_support
