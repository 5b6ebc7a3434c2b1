// While a handler waits for the service or a transfer, the window lives on:
// it repaints, shows the busy cursor, and drops what the user does to it; a
// handler called another way meanwhile does nothing. The handler itself goes
// on as before once the answer is there.
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/choice/playback_handlers.h"
#include "app/save/save.h"
#include "app/search/search.h"
#include "app/transport/transport.h"
#include "expected_requests.h"
#include "loop_watch.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class ResponsiveTest : public PlaybackTest {
 protected:
  void slow_service(std::chrono::milliseconds delay) {
    service.set_delay(delay);
    service.set_misbehaviour(standin::Misbehaviour::slow);
  }
  std::string shown(int row) const { return catalogue()[row].name + "-" + catalogue()[row].artist; }
  // The requests other than MP3 downloads and lyrics, by path and query.
  std::vector<std::string> service_requests() const {
    std::vector<std::string> found;
    for (const auto& request : requests_but_warm_ups(service)) {
      if (request.path.rfind("/mp3/", 0) != 0) found.push_back(request.path + "?" + request.query);
    }
    return found;
  }
  std::string look_up_of(int row) const { return "/url?" + look_up_query(catalogue()[row].rid); }
  // Runs `during` 200 ms into a look-up of row 1 that takes a second, then
  // gives what was deferred, if anything, time to happen.
  void during_a_slow_look_up(const std::function<void()>& during) {
    service.clear_requests();
    slow_service(1s);
    bool ran = false;
    QTimer::singleShot(200, [&] {
      during();
      ran = true;
    });
    double_click_row(1);
    EXPECT_TRUE(ran) << "nothing ran while the look-up waited";
    service.set_misbehaviour(standin::Misbehaviour::none);
    QTest::qWait(300);
  }
};

TEST_F(ResponsiveTest, WindowRepaintsWithTheBusyCursorWhileAHandlerWaits) {
  const struct {
    const char* what;
    std::function<void()> make_slow;
    std::function<void()> action;
    std::function<bool()> done;
  } cases[] = {
      {"search", [this] { slow_service(1500ms); }, [this] { search("周杰伦"); },
       [this] { return rows().size() == 30; }},
      {"look-up", [this] { slow_service(1500ms); }, [this] { double_click_row(1); },
       [this] { return now_song(state).toStdString() == shown(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make_slow();
    const LoopWatch watch = watch_loop_during(state.widgets.root.get(), c.action);
    EXPECT_TRUE(c.done());
    EXPECT_GE(watch.took, 1400ms) << "the handler waited for the answer";
    // The timer is due every 10 ms. On two cores shared with builds, an
    // idle event loop was measured to miss it for up to 150 ms now and
    // then; a frozen window misses it for the whole 1.5 s.
    EXPECT_LE(watch.longest_gap, 500ms);
    EXPECT_GT(watch.paints, 0);
    EXPECT_TRUE(watch.busy_cursor_at_every_tick);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";
    service.set_misbehaviour(standin::Misbehaviour::none);
    delay_mp3(1, 0ms);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
}

TEST_F(ResponsiveTest, ASaveLeavesTheWindowToTheListener) {
  service.set_mp3_pace(catalogue()[1].rid, 16000);  // four seconds
  double_click_row(1);
  ASSERT_TRUE(hears(1));
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  std::filesystem::remove(cache_file(1));  // downloaded again, slowly
  click(state.widgets.bottonDownload);
  ASSERT_TRUE(save_under_way(state));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no busy cursor: nothing waits";

  // Playing, pausing and searching go on meanwhile.
  double_click_row(4);
  EXPECT_TRUE(hears(4));
  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "▶");
  search("周杰伦");
  EXPECT_EQ(rows().size(), 30);
  EXPECT_TRUE(save_under_way(state)) << "all of it while the save ran";
  EXPECT_TRUE(boxes.empty());

  ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
  EXPECT_EQ(audio_of(read_file(state.folders.downloads /
                               player::track_file_name(catalogue()[1].name, catalogue()[1].artist))),
            service.mp3_bytes(catalogue()[1].rid));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ResponsiveTest, WhatTheUserDoesDuringAWaitIsDropped) {
  during_a_slow_look_up([this] {
    click(state.widgets.bottonSearch);
    click(state.widgets.bottonPlay);
    click(state.widgets.bottonDown);
    click(state.widgets.bottonDownload);
    double_click_row(3);
    QTest::keyClicks(state.widgets.entry, "x");
    QTest::keyClick(state.widgets.entry, Qt::Key_Return);
  });
  EXPECT_EQ(service_requests(), std::vector<std::string>{look_up_of(1)});
  EXPECT_EQ(state.number, 1);
  EXPECT_EQ(now_song(state).toStdString(), shown(1));
  EXPECT_EQ(pause_resume(state), "||");
  EXPECT_EQ(state.widgets.entry->text().toStdString(), "周杰伦");
  EXPECT_EQ(state.widgets.text->currentRow(), 1);
  EXPECT_FALSE(std::filesystem::exists(state.folders.downloads));
  EXPECT_TRUE(boxes.empty());

  // Once the wait is over, the window answers again.
  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "▶");
}

TEST_F(ResponsiveTest, HandlerCalledWhileAnotherWaitsDoesNothing) {
  const struct {
    const char* what;
    void (*handler)(AppState&);
  } cases[] = {
      {"search", run},     {"play/pause", play}, {"previous", up_song},
      {"next", down_song}, {"save", download},   {"double-click", click_1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    output.clear();
    during_a_slow_look_up([this, &c] { c.handler(state); });
    EXPECT_EQ(service_requests(), std::vector<std::string>{look_up_of(1)});
    EXPECT_EQ(state.number, 1);
    EXPECT_EQ(now_song(state).toStdString(), shown(1));
    EXPECT_EQ(pause_resume(state), "||");
    EXPECT_EQ(rows().size(), 30);
    EXPECT_FALSE(std::filesystem::exists(state.folders.downloads));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(output.failures(), "");
  }
}

}  // namespace
}  // namespace velmo::testing_support
