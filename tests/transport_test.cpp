#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/transport/transport.h"
#include "expected_requests.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

using TransportTest = PlaybackTest;

// Proves that a resume goes on from the pause by measuring how long the tone sounds afterwards,
// taken from the sound file. The position alone could claim to be right while the track played
// from its beginning.
TEST_F(TransportTest, ToggleTwicePausesThenResumesWhereItPaused) {
  play_and_hear(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // A full second must have gone by, so that the sound left differs from the whole 4 s by far more
  // than the 0.25 s tolerance at the end.
  ASSERT_TRUE(wait_until([] { return player::position() >= 1s; })) << "a second of the tone has sounded";

  // The time left is computed from this length, so it has to be that of the whole track and not of
  // a part.
  ASSERT_TRUE(player::length() && player::length()->whole);
  const std::chrono::microseconds length = player::length()->length;

  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "▶");
  const auto paused_at = player::position();
  QTest::qWait(1000);  // nothing sounds while paused
  EXPECT_EQ(heard_now(), 0) << "paused";

  const std::filesystem::path sound = std::getenv("SDL_DISKAUDIOFILE");
  const auto written = [&sound] { return static_cast<std::size_t>(std::filesystem::file_size(sound)); };
  // The file's size while paused marks where the resumed sound begins; what was heard before the
  // pause lies below this offset and is not counted.
  const std::size_t resumed_at = written();
  output.clear();
  click(state.widgets.bottonPlay);
  const std::string out = output.diagnostics();
  EXPECT_EQ(pause_resume(state), "||");
  // The output was cleared just before the click, so a single press to resume accounts for this
  // block twice.
  const std::string thread_lines = "-------------------------\n1\n[MainThread]\n";
  EXPECT_EQ(out, thread_lines + thread_lines);

  // About 3 of the tone's 4 s are left: it goes on from where it paused and
  // sounds for what was left, heard in the sound written since the resume
  // (a restart from the beginning would sound for 4 s).
  EXPECT_TRUE(hears(0, 1s));
  EXPECT_GE(player::position(), paused_at) << "not from the beginning";
  ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }, 6s))
      << "it plays to its end";
  const std::size_t at_end = written();
  // Two callbacks of 1024 frames at four bytes a frame are 8192 bytes. The player may report its
  // stop before its last sound is in the file, and counting too early would come out short.
  ASSERT_TRUE(wait_until([&] { return written() >= at_end + 2 * 1024 * 4; }, 2s))
      << "the last callbacks reach the file";
  const std::vector<bool> windows = sounding_windows(sound, resumed_at);
  // Each sounding window stands for 10 ms, so 300 of them make 3 s.
  const auto sounded = 10ms * std::count(windows.begin(), windows.end(), true);
  EXPECT_NEAR(std::chrono::duration<double>(sounded).count(),
              std::chrono::duration<double>(length - paused_at).count(), 0.25);
}

// A command given while the track is still on its way must outlast the arrival of its data. Pause
// and stop show the same symbol on the button, so the sound state is checked too, to tell them
// apart.
TEST_F(TransportTest, PauseOrStopBeforeTheFirstByteHolds) {
  const struct {
    const char* what;
    std::function<void()> command;
    player::SoundState held;
    const char* button;
  } cases[] = {
      {"||", [this] { click(state.widgets.bottonPlay); }, player::SoundState::paused, "▶"},
      {"stop", [this] { stop(state); }, player::SoundState::stopped, "▶"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Holding the body back for a second leaves time for the command to come before the first
    // byte.
    delay_mp3(2, 1s);
    double_click_row(2);
    ASSERT_EQ(pause_resume(state), "||");
    c.command();
    // With no worker left, the delayed answer has been dealt with; the short wait after it gives a
    // track that started wrongly the time to be heard.
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    QTest::qWait(300);
    EXPECT_EQ(heard_now(), 0) << "the body came and the track played anyway";
    EXPECT_EQ(player::sound_state(), c.held);
    EXPECT_EQ(pause_resume(state), c.button);

    click(state.widgets.bottonPlay);  // ▶ plays it
    EXPECT_EQ(pause_resume(state), "||");
    EXPECT_TRUE(hears(2));
    EXPECT_EQ(player::sound_state(), player::SoundState::playing);
    // The delay belongs to the service, not to the request, and would slow whatever plays row 2
    // next.
    delay_mp3(2, 0ms);
  }
}

// Plays a track, makes its known address useless and presses play again. The player should look
// the address up one more time and then either play or give up with a single failure, never trying
// a third address.
TEST_F(TransportTest, AReplayWhoseAddressNoLongerServesTheTrackLooksItUpOnceMore) {
  const struct {
    const char* what;
    standin::Misbehaviour since;  // what the MP3 address answers by the replay
    bool new_address_fails;
    const char* why;
  } cases[] = {
      {"expired, the new address serves the track", standin::Misbehaviour::none, false, "HTTP 403"},
      {"a page where the MP3 was", standin::Misbehaviour::mp3_html_page, true, "the answer is no MP3"},
      // Last: the stand-in keeps its override.
      {"expired, the new address fails too", standin::Misbehaviour::none, true, "HTTP 403"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the round before set, so that the first play succeeds and gets an address
    // without a signature.
    service.set_misbehaviour(standin::Misbehaviour::none);
    service.set_address_lifetime(std::nullopt);
    play_and_hear(0);
    stop(state);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    // Two ways to spoil the address: with no misbehaviour set it is refused for want of a valid
    // signature, otherwise the service answers it with a page.
    if (c.since == standin::Misbehaviour::none) {
      // The address looked up before carries no signature: it has expired.
      service.set_address_lifetime(std::chrono::minutes(10));
      // The lookup is made to hand out another unsigned address, which is refused like the first.
      if (c.new_address_fails) service.set_url_override(service.mp3_url(404404));  // unsigned, too
    }
    // Set after the first play, so that the track is known to have worked before its address went
    // bad.
    service.set_misbehaviour(c.since);
    service.clear_requests();
    output.clear();
    click(state.widgets.bottonPlay);
    // The two requests are the old address and the one looked up anew. Waiting for the workers as
    // well makes sure that the outcome below is final.
    ASSERT_TRUE(wait_until([this] {
      return mp3_requests(service).size() == 2 && player::live_workers() == 0;
    })) << mp3_requests(service).size()
        << " MP3 requests; " << output.diagnostics() << output.failures();
    EXPECT_EQ(player::sound_state(),
              c.new_address_fails ? player::SoundState::stopped : player::SoundState::playing);
    if (!c.new_address_fails) {
      EXPECT_TRUE(hears(0));
      // The signature's parameter is in the last request, so the address cannot be the unsigned
      // one used before.
      EXPECT_NE(mp3_requests(service).back().query.find("issued="), std::string::npos) << "looked up anew";
    }
    EXPECT_EQ(output.failure_lines().size(), c.new_address_fails ? 1u : 0u) << output.failures();
    const std::string line =
        "the address no longer serves the track (" + std::string(c.why) + "): looking it up again\n";
    const std::string out = output.diagnostics();
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // The first and the last match coincide only if the line was written once.
    EXPECT_EQ(out.find(line), out.rfind(line)) << "once: " << out;
  }
  service.set_misbehaviour(standin::Misbehaviour::none);
}

// Steps from row 0 to row 1 and back, checking the sound, the label and the row numbers written.
// The diagnostics start with the row that is left and end with the row that is reached.
TEST_F(TransportTest, NextAndPreviousPlayTheNeighbouringRows) {
  play_and_hear(0);
  output.clear();
  click(state.widgets.bottonDown);
  const std::string out = output.diagnostics();
  EXPECT_EQ(state.number, 1);
  EXPECT_TRUE(hears(1));
  EXPECT_EQ(now_song(state).toStdString(), catalogue()[1].name + "-" + catalogue()[1].artist);
  EXPECT_EQ(out.substr(0, 2), "0\n");
  EXPECT_EQ(out.substr(out.size() - 2), "1\n");

  output.clear();
  click(state.widgets.bottonUp);
  const std::string back = output.diagnostics();
  EXPECT_EQ(state.number, 0);
  EXPECT_TRUE(hears(0));
  EXPECT_EQ(back.substr(0, 4), "1\n1\n") << "the row it leaves, written twice";
  EXPECT_EQ(back.substr(back.size() - 2), "0\n");
}

// At either end of a fully loaded list a step must leave row and label alone, send no request and
// open no box.
TEST_F(TransportTest, NoStepBeforeTheFirstRowOrAfterTheLastOne) {
  const struct {
    const char* what;
    int row;
    QPushButton* button;
  } cases[] = {
      {"previous on row 0", 0, state.widgets.bottonUp},
      {"next on the last row loaded", 31, state.widgets.bottonDown},
  };
  // Every row of the search loaded: its second page holds two.
  state.widgets.text->scrollToBottom();
  // Page one has 30 rows and page two has 2, so the last index is 31. Nothing more may be left to
  // load, or a step from there would fetch another page instead of staying.
  ASSERT_TRUE(wait_until([this] { return rows().size() == 32 && !state.results->more_to_load(); }));
  for (const auto& c : cases) {
    double_click_row(c.row);
    // Requests of the double-click's own workers must be in before the list is cleared, or they
    // would be blamed on the button.
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    const QString label = now_song(state);
    service.clear_requests();
    click(c.button);
    EXPECT_EQ(state.number, c.row) << c.what;
    EXPECT_TRUE(service.requests().empty()) << c.what;
    EXPECT_EQ(now_song(state), label) << c.what;
    EXPECT_TRUE(boxes.empty()) << c.what;
  }
}

TEST_F(TransportTest, NextPastTheEndOfAShorterListChangesNothing) {
  search("林俊杰");
  ASSERT_EQ(rows().size(), 2);
  // The second of two rows is the last, so index 2 does not exist.
  play_and_hear(1);
  const QString label = now_song(state);
  output.clear();
  click(state.widgets.bottonDown);
  const auto failures = output.failure_lines();
  EXPECT_EQ(state.number, 1);
  EXPECT_EQ(now_song(state), label);
  EXPECT_TRUE(failures.empty()) << "a press with nowhere to go is no failure";
  EXPECT_EQ(heard_now(), tone_of(1)) << "the track plays on";
}

// A new search replaces the rows but keeps the index of the track chosen from the old ones.
// Previous from index 5 therefore plays index 4 of the new list, whatever stood there before.
TEST_F(TransportTest, AfterANewSearchTheStepsGoFromTheOldIndexIntoTheNewList) {
  play_and_hear(5);
  search("范特西");
  // At least five rows are needed for index 4 to exist.
  ASSERT_GE(rows().size(), 5);
  const TrackId expected_rid = state.results->kuwo_rid(4);
  service.clear_requests();
  click(state.widgets.bottonUp);
  EXPECT_EQ(state.number, 4);
  // Stops the test here if nothing was sent, as the next check reads the first element.
  ASSERT_FALSE(requests_but_warm_ups(service).empty());
  // The closing ampersand keeps a longer id that begins with the same digits from matching.
  EXPECT_NE(requests_but_warm_ups(service)[0].query.find("rid=" + expected_rid.text + "&"),
            std::string::npos);
  EXPECT_EQ(now_song(state).toStdString(), state.results->kuwo_name(4) + "-" + state.results->kuwo_artist(4));
}

TEST_F(TransportTest, NextAtTheLastRowLoadedOfASearchWithMoreGoesOnIntoItsNextPage) {
  search("长列");  // 95 rows, 30 loaded; the list shows its top, far from the end
  ASSERT_EQ(rows().size(), 30);
  ASSERT_TRUE(state.results->more_to_load());
  // Makes row 29 the current one without playing it, so the press alone has to bring in the next
  // page.
  set_current_row(state, state.results, 29);  // as the last row played
  click(state.widgets.bottonDown);
  // The page arrives after the click has returned, so the step is waited for. Rows 0 to 29 were
  // loaded, which makes 30 the first new index.
  ASSERT_TRUE(wait_until([this] { return state.number == 30; }, 5s)) << "the next page's first row";
  EXPECT_GE(rows().size(), 31);
  EXPECT_EQ(state.current->rid, state.results->kuwo_rid(30)) << "row 30 is looked up and plays";
  EXPECT_EQ(state.widgets.text->currentRow(), 30) << "the highlight follows";
}

// Follows the notice through an empty search, a search with rows, an output that cannot open and a
// choice that plays. The failure can be staged only while the output is still closed, hence the
// skip when its file exists.
TEST_F(TransportTest, TheBandSaysWhatABlankListOrASilentTrackWouldNot) {
  // The disk driver's file is made as the output opens: there is none yet
  // unless a test before, in this process, opened it.
  const std::string file = std::getenv("SDL_DISKAUDIOFILE");
  if (std::filesystem::exists(file)) GTEST_SKIP() << "the output is open already in this process";
  // No output to be had: its file cannot be made.
  setenv("SDL_DISKAUDIOFILE", "/proc/no-such-folder/sound.raw", 1);
  QLabel* notice = state.band_notice;
  // Asks whether the notice would show if the window did, which works even when the window itself
  // is not on the screen.
  const auto shown = [&] { return notice->isVisibleTo(state.widgets.root.get()); };
  search("找不到的歌");
  ASSERT_EQ(rows().size(), 0);
  EXPECT_TRUE(shown());
  EXPECT_EQ(notice->text(), "没有找到");
  search("周杰伦");
  EXPECT_FALSE(shown()) << "rows are listed";
  double_click_row(0);
  // The output is opened after the double-click has returned, so the notice is waited for and not
  // read at once.
  EXPECT_TRUE(wait_until(shown)) << "the track fails for want of an output";
  EXPECT_EQ(notice->text(), "无法打开声音输出");
  EXPECT_EQ(pause_resume(state), "▶");
  // The real path has to be back before the next choice, since that choice tries to open the
  // output again.
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  double_click_row(1);
  EXPECT_TRUE(hears(1)) << "the output opens at the next choice";
  EXPECT_FALSE(shown()) << "the notice goes with the choice";
}

// With an empty entry, play opens a box and the steps write a hint in the label, but none of them
// touches the track that is playing or sends a request.
TEST_F(TransportTest, EmptyEntryAnswersEvenWhileATrackPlays) {
  play_and_hear(2);
  type_in_entry("");
  service.clear_requests();

  click(state.widgets.bottonPlay);
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示", "请输入歌名或歌手后播放"}}));
  EXPECT_EQ(pause_resume(state), "||");

  for (QPushButton* button : {state.widgets.bottonUp, state.widgets.bottonDown}) {
    // The press before has overwritten the label, so it is set anew to show that this button
    // writes the hint too.
    set_now_song(state, "晴天-周杰伦");
    click(button);
    EXPECT_EQ(now_song(state), "未选中歌曲");
    EXPECT_EQ(state.number, 2);
  }
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(heard_now(), tone_of(2)) << "the track plays on";
}

// With no row chosen the steps have no index to start from and do nothing, while the play button
// still switches its symbol back and forth without a box.
TEST_F(TransportTest, WithTextButNoTrackChosen) {
  service.clear_requests();
  click(state.widgets.bottonUp);
  click(state.widgets.bottonDown);
  EXPECT_FALSE(state.number.has_value());
  EXPECT_EQ(now_song(state), "");
  EXPECT_TRUE(service.requests().empty());

  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "||");
  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "▶");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace velmo::testing_support
