// The lyrics of a playing track: asked for beside its look-up, shown at the
// line the sound has reached through seeks and pauses, kept beside the
// track in the cache and beside a saved MP3, and never in the way of the
// sound. The tracks are tones in a row, with a lyric line every five
// seconds that names its second.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "app/band/position.h"
#include "app/lyrics/lyrics.h"
#include "app/lyrics/lyrics_files.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/lyrics/lyrics_window.h"
#include "app/transport/transport.h"
#include "file_helpers.h"
#include "playback/player.h"
#include "playback/track_file_name.h"
#include "player_fixture.h"
#include "service/lrc.h"
#include "tone_detector.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// Neighbouring tones differ, so the frequency heard tells a passage from the one next to it. The
// first two come back at the end, so 262 alone does not prove that a track is at its start.
const std::vector<int> kTones = {262, 392, 523, 659, 784, 988, 262, 392};  // 32.4 s

class LyricsPlaybackTest : public PlayerTest {
 protected:
  LyricsPlaybackTest() {
    state.lyrics.enabled = true;
    point_client_at(music.host());
    search("测试");
  }

  const standin::CatalogueTrack& track(int row) const { return catalogue.at(row); }
  // The length must be known and the first tone heard before a test goes on. A failed ASSERT
  // leaves only this helper, which is why it returns void; the calling test still runs its next
  // lines.
  void play_and_hear_start(int row) {
    double_click_row(row);
    ASSERT_TRUE(wait_until([] { return player::length().has_value(); }));
    ASSERT_TRUE(wait_until([] { return heard_now() == kTones[0]; }, 3s)) << "heard " << heard_now();
  }
  bool lyrics_known() {
    return wait_until([this] { return state.lyrics.known; }, 5s);
  }
  // The "kept" event has come `times` times: the lyrics of that many choices
  // have settled, whole in the cache when the service sent them.
  bool lyrics_kept(std::uint64_t times) {
    // Compared with >= because the count may already have passed the wanted number when the wait
    // looks at it.
    return wait_until([this, times] { return state.lyrics.kept >= times; }, 5s);
  }
  // An empty string stands for no current line, and also for a current line that is not selected,
  // so a comparison with a real line fails in both cases.
  QString highlighted() const {
    const QListWidgetItem* item = state.lyrics.list->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
  }
  QStringList lines_shown() const {
    QStringList lines;
    for (int row = 0; row < state.lyrics.list->count(); ++row) {
      lines << state.lyrics.list->item(row)->text();
    }
    return lines;
  }
  void seek_seconds(double seconds) {
    // The player seeks in whole microseconds: 21.5 becomes 21,500,000.
    seek_to(state,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds)));
  }
  static double position_seconds() { return std::chrono::duration<double>(player::position()).count(); }
  std::vector<std::string> lyrics_requests() const {
    std::vector<std::string> paths;
    for (const auto& request : music.requests()) {
      // A path that holds both words is still listed once, so the size of the result is a count of
      // requests.
      if (request.path.find("lyric") != std::string::npos || request.path.find("lrc") != std::string::npos) {
        paths.push_back(request.path);
      }
    }
    return paths;
  }
  std::filesystem::path kept_in_cache(int row) const {
    return kept_lyrics_file(state.folders.playback_cache, TrackId::number(std::to_string(track(row).rid)));
  }
  // Diagnostic lines that start with `start`.
  std::vector<std::string> lines_starting(const std::string& start) const {
    std::vector<std::string> found;
    std::istringstream in(output.diagnostics());
    for (std::string line; std::getline(in, line);) {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test that does not scan the rest of the line.
      if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
  }

  TempFolder tracks;
  const std::vector<standin::CatalogueTrack> catalogue = {tone_sequence_track(tracks.path(), 701, kTones),
                                                          tone_sequence_track(tracks.path(), 702, kTones)};
  standin::StandIn music{catalogue};
};

TEST_F(LyricsPlaybackTest, TheHighlightedLineFollowsSeeksAndPausesAndAClickOnALineSeeksThere) {
  click(state.lyrics.toggle);
  play_and_hear_start(0);
  ASSERT_TRUE(lyrics_known());
  // The seeks below reach 30 s into the track, so they wait for the download to finish.
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; })) << "the whole track is in";
  const QStringList shown = lines_shown();
  // Fatal, because the next lines index into the list.
  ASSERT_GE(shown.size(), 10);
  EXPECT_EQ(shown[0], QString::fromStdString(track(0).name + " - " + track(0).artist));
  EXPECT_EQ(shown[2], QString::fromStdString("第一句 " + track(0).name + "\nThe first line"))
      << "a translation under its line";

  // A window a few lines high, so that the list scrolls.
  state.lyrics.window->resize(320, 150);
  // The wanted line is the last one that starts at or before the target: 21.5 lies between the
  // lines at 20 and 25 and gives the one at 20. At 0.7 the first five-second line is still to
  // come, so a credit line from the heading is current. The targets jump both back and forth.
  const struct {
    double to;
    const char* line;
  } seeks[] = {
      {30.0, "第30秒"}, {12.0, "第10秒"}, {21.5, "第20秒"}, {0.7, "词：测试\u00A0"}, {15.1, "第15秒"}};
  int centred = 0;
  for (const auto& s : seeks) {
    SCOPED_TRACE(s.to);
    seek_seconds(s.to);
    // No wait stands between the seek and this check, so the highlight must move within the seek
    // itself and not at a later poll.
    EXPECT_EQ(highlighted(), s.line) << "at once";
    const QListWidget* list = state.lyrics.list;
    const QRect line_place = list->visualItemRect(list->currentItem());
    EXPECT_TRUE(list->viewport()->rect().contains(line_place)) << "shown";
    const QScrollBar* scroll = list->verticalScrollBar();
    // A list scrolled to either end cannot bring its line to the middle, so only positions between
    // the ends are measured. The count after the loop keeps this check from passing by never
    // having run.
    if (scroll->value() > scroll->minimum() && scroll->value() < scroll->maximum()) {
      EXPECT_NEAR(line_place.center().y(), list->viewport()->height() / 2, 2) << "in the middle";
      ++centred;
    }
  }
  EXPECT_GE(centred, 2) << "lines away from the ends stand in the middle";
  state.lyrics.window->resize(320, 420);

  // It moves on by itself while the track plays.
  seek_seconds(9.6);
  // The line at 10 s is due 0.4 s after this seek, well inside the two seconds allowed below.
  EXPECT_EQ(highlighted(), "第5秒");
  EXPECT_TRUE(wait_until([this] { return highlighted() == "第10秒"; }, 2s)) << highlighted().toStdString();

  // Paused, nothing polls; a seek still moves the line.
  click(state.widgets.bottonPlay);
  ASSERT_EQ(player::sound_state(), player::SoundState::paused);
  // The wait runs the event loop, so the timer has the chance to be stopped, or to show that it
  // still runs.
  QTest::qWait(150);
  EXPECT_FALSE(state.position.timer->isActive()) << "nothing polls while nothing plays";
  seek_seconds(25.2);
  EXPECT_EQ(highlighted(), "第25秒");
  QTest::qWait(300);
  EXPECT_EQ(highlighted(), "第25秒") << "and stays while paused";
  click(state.widgets.bottonPlay);

  // A click on a line seeks there, as the bar does.
  QListWidget* list = state.lyrics.list;
  QListWidgetItem* fifteen = list->findItems("第15秒", Qt::MatchExactly).value(0);
  ASSERT_NE(fifteen, nullptr);
  // The click goes to the row's place in the viewport, so the row has to be scrolled into view
  // first.
  list->scrollToItem(fifteen);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(fifteen).center());
  // The track plays on after the click, so the position may already be a little past 15 s.
  EXPECT_NEAR(position_seconds(), 15.0, 0.3);
  EXPECT_TRUE(wait_until([] { return heard_now() == tone_at(kTones, 15.2); }, 1s)) << "heard " << heard_now();
  EXPECT_EQ(highlighted(), "第15秒");
}

TEST_F(LyricsPlaybackTest, NoLyricsOrAFailureShowTheNoLyricsTextWithOneLineAndTheTrackPlays) {
  // Each cause is stored as a function and runs only when its case comes up, so one case's setting
  // does not reach the other. The failure's expected text stops after the colon, leaving the
  // reason free.
  const struct {
    const char* what;
    std::function<void()> cause;
    std::string line;
  } cases[] = {
      {"a failure", [this] { music.set_lyrics_failures(true, 2); },
       "lyrics " + std::to_string(track(0).rid) + " failed: "},
      {"an empty list", [this] { music.set_lyrics_empty(true); },
       "lyrics " + std::to_string(track(1).rid) + " none"},
  };
  click(state.lyrics.toggle);
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.cause();
    // Cleared before the track starts, so the single line counted below belongs to this track.
    output.clear();
    play_and_hear_start(row);
    ASSERT_TRUE(lyrics_known());
    EXPECT_EQ(lines_shown(), QStringList{kNoLyrics});
    switch_lyrics_mode(state);  // the desktop bar says so too
    EXPECT_EQ(state.lyrics.line->text(), kNoLyrics);
    switch_lyrics_mode(state);
    const std::vector<std::string> said = lines_starting("lyrics ");
    ASSERT_EQ(said.size(), 1u) << output.diagnostics();
    EXPECT_EQ(said[0].rfind(c.line, 0), 0u) << said[0];
    EXPECT_TRUE(output.failures().empty()) << output.failures();
    EXPECT_TRUE(state.lyrics.lrc.empty());
    EXPECT_TRUE(wait_until([] { return position_seconds() > 2.0; }, 3s)) << "the track plays on";
    EXPECT_EQ(heard_now(), tone_at(kTones, position_seconds()));
    EXPECT_FALSE(std::filesystem::exists(kept_in_cache(row))) << "nothing kept: a replay asks again";
    music.set_lyrics_failures(false, 0);
    music.set_lyrics_empty(false);
    stop(state);  // so that the next track is heard from its start
    // Both tracks begin with the same tone. Without waiting for silence, the rest of this one
    // could pass for the start of the next.
    ASSERT_TRUE(wait_until([] { return heard_now() == 0; }, 1s));
    ++row;
  }
}

TEST_F(LyricsPlaybackTest, LyricsThatComeLateDoNotHoldUpTheFirstSound) {
  music.set_lyrics_delay(1500ms);
  click(state.lyrics.toggle);
  double_click_row(0);
  ASSERT_TRUE(wait_until([] { return heard_now() == kTones[0]; }, 3s)) << "heard " << heard_now();
  EXPECT_FALSE(state.lyrics.known) << "the sound came first";
  EXPECT_EQ(lyrics_requests().size(), 1u);
  // A copy, so the iterators found below stay valid while the service goes on logging requests.
  const auto requests = music.requests();
  const auto first_of = [&requests](const std::function<bool(const std::string&)>& is) {
    return std::find_if(requests.begin(), requests.end(),
                        [&](const auto& request) { return is(request.path); });
  };
  // Asked for once the download has been handed to its worker: after the
  // look-up, never beside it. (Whether the worker's request or theirs
  // reaches the service first is a race between two threads.)
  const auto look_up = first_of([](const std::string& path) { return path == "/url" || path == "/anti.s"; });
  const auto lyrics =
      first_of([](const std::string& path) { return path.find("lyric") != std::string::npos; });
  ASSERT_NE(look_up, requests.end());
  ASSERT_NE(lyrics, requests.end());
  EXPECT_LT(look_up - requests.begin(), lyrics - requests.begin()) << "asked for after the look-up";
  EXPECT_TRUE(lines_shown().isEmpty());

  ASSERT_TRUE(lyrics_known());
  EXPECT_GE(lines_shown().size(), 10);
  // Six seconds are enough from any point before the 5 s line, since the track is already playing.
  EXPECT_TRUE(wait_until([this] { return highlighted() == "第5秒"; }, 6s)) << "and they follow the sound";
}

TEST_F(LyricsPlaybackTest, AReplayReadsTheKeptLyricsAndASaveKeepsThemBesideTheMp3) {
  double_click_row(0);
  // Waits for the kept count and not just for known lyrics, because the cache file is read next.
  ASSERT_TRUE(lyrics_kept(1));
  const std::string lrc = state.lyrics.lrc;
  EXPECT_EQ(lrc.rfind("[00:00.000]" + track(0).name + " - " + track(0).artist + "\n", 0), 0u) << lrc;
  EXPECT_EQ(read_file(kept_in_cache(0)), lrc) << "kept beside the track";

  music.clear_requests();
  double_click_row(0);
  // The log was just cleared, so a request in it shows that the replay is under way before its
  // lyrics are looked at.
  ASSERT_TRUE(wait_until([this] { return !music.requests().empty(); }));
  ASSERT_TRUE(lyrics_known());
  EXPECT_EQ(state.lyrics.lrc, lrc);
  EXPECT_TRUE(lyrics_requests().empty()) << "a replay does not ask again";

  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  ASSERT_TRUE(save_and_wait());
  ASSERT_EQ(boxes.size(), 1u) << output.failures();
  const std::string saved_mp3 = player::track_file_name(track(0).name, track(0).artist);
  const std::string saved_lrc = player::lyrics_file_name(track(0).name, track(0).artist);
  EXPECT_EQ(files_in(state.folders.downloads), std::set<std::string>({saved_mp3, saved_lrc}));
  EXPECT_EQ(read_file(state.folders.downloads / saved_lrc), lrc_for_listeners(lrc))
      << "as other players read them: no character references";
  EXPECT_EQ(read_file(state.folders.downloads / saved_lrc).find("&nbsp;"), std::string::npos);
  // Dropping the last four characters, the dot and the extension, leaves the same stem for both
  // files.
  EXPECT_EQ(saved_lrc.substr(0, saved_lrc.size() - 4), saved_mp3.substr(0, saved_mp3.size() - 4));
}

TEST_F(LyricsPlaybackTest, TwoTracksOfOneTitleAndSingerKeepEachTheirOwnLyrics) {
  // File names are made from title and singer alone, so both tracks would save under one name;
  // only the ids 711 and 712 and the tones differ.
  standin::StandIn alike({{711, "同名", "同一人", "同名", 4, "tone-262.mp3"},
                          {712, "同名", "同一人", "同名", 4, "tone-392.mp3"}});
  point_client_at(alike.host());
  search("同一人");
  ASSERT_EQ(rows().size(), 2);
  double_click_row(0);
  ASSERT_TRUE(lyrics_kept(1));
  ASSERT_FALSE(state.lyrics.lrc.empty());
  alike.set_lyrics_empty(true);  // the second has none
  double_click_row(1);
  // The count alone does not say whose lyrics settled, so the current track's id is checked with
  // it.
  ASSERT_TRUE(wait_until([this] { return state.lyrics.kept >= 2 && state.current->rid.text == "712"; }));
  EXPECT_TRUE(state.lyrics.lrc.empty()) << "not the first one's: " << state.lyrics.lrc;
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  ASSERT_TRUE(save_and_wait());
  EXPECT_EQ(files_in(state.folders.downloads),
            std::set<std::string>{player::track_file_name("同名", "同一人")})
      << "no lyrics beside it, and none of the other track's";
}

TEST_F(LyricsPlaybackTest, LyricsThatCannotBeSavedLeaveTheSavedMp3AndItsBoxWithOneLine) {
  double_click_row(0);
  ASSERT_TRUE(lyrics_known());
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // A folder where the lyrics file would go.
  const std::string saved_lrc = player::lyrics_file_name(track(0).name, track(0).artist);
  // The folder has an entry inside, so it can be neither overwritten as a file nor removed as an
  // empty folder.
  std::filesystem::create_directories(state.folders.downloads / saved_lrc / "taken");
  output.clear();
  ASSERT_TRUE(save_and_wait());
  ASSERT_EQ(boxes.size(), 1u) << "the MP3 is saved, and the box says so";
  EXPECT_TRUE(std::filesystem::is_regular_file(state.folders.downloads /
                                               player::track_file_name(track(0).name, track(0).artist)));
  EXPECT_EQ(output.failure_lines().size(), 1u) << output.failures();
  EXPECT_EQ(output.failures().rfind("velmo-player: cannot save the lyrics: ", 0), 0u) << output.failures();
}

TEST_F(LyricsPlaybackTest, ASupersededTracksStalledLyricsDoNotHoldUpTheNextTracks) {
  // Only the first track's lyrics stall. Twenty seconds is far beyond the five that lyrics_known
  // waits, so a second request queued behind the first would fail the test.
  music.set_lyrics_delay(20s, track(0).rid);
  click(state.lyrics.toggle);
  play_and_hear_start(0);
  // The first request must have reached the service before the second track is chosen, or there
  // would be no stall to get past.
  ASSERT_TRUE(wait_until([this] { return !lyrics_requests().empty(); }));
  play_and_hear_start(1);
  ASSERT_TRUE(lyrics_known()) << "not behind the first track's stalled request";
  EXPECT_EQ(lines_shown().value(0).toStdString(), track(1).name + " - " + track(1).artist);
}

// A hostile answer just under the answer's size limit: one line carrying
// 400,000 time tags before 1.5 MB of text. It must not freeze the window (it
// once did for minutes, and then ran out of memory) nor end the player.
TEST_F(LyricsPlaybackTest, TheWorstLyricsAnswerNeitherFreezesNorEndsThePlayer) {
  std::string line;
  // Five characters for each tag make 2 MB, 3.5 MB with the text. A copy of the text for every tag
  // would come to 400,000 times 1.5 MB, or 600 GB.
  for (int tag = 0; tag < 400'000; ++tag) line += "[0:0]";
  line += std::string(1'500'000, 'x');
  // The line holds no quotes or backslashes, so it goes into the JSON without escaping.
  music.set_lyrics_answer(R"({"code":200,"msg":"success","data":{"lrclist":[{"lineLyric":")" + line +
                          R"(","time":"1.0"}]}})");
  click(state.lyrics.toggle);
  QElapsedTimer since_tick;
  qint64 longest_stall_ms = 0;
  QTimer tick;
  // Each tick records the time since the one before and starts the count again. A free event loop
  // gives about 10 ms; work that blocks the window shows up as one long interval.
  QObject::connect(&tick, &QTimer::timeout,
                   [&] { longest_stall_ms = std::max(longest_stall_ms, since_tick.restart()); });
  since_tick.start();
  tick.start(10);
  double_click_row(0);
  ASSERT_TRUE(lyrics_kept(1));
  tick.stop();
  // A generous bound: the benchmark measures the real figure; this only
  // catches the window stopping for seconds.
  EXPECT_LT(longest_stall_ms, 2000);
  std::printf("the window's longest stall: %lld ms\n", static_cast<long long>(longest_stall_ms));
  // The 400,000 tags must not become as many rows.
  EXPECT_LE(lines_shown().size(), 5000);
  EXPECT_TRUE(wait_until([] { return heard_now() == kTones[0]; }, 3s)) << "the track plays";
}

}  // namespace
}  // namespace velmo::testing_support
