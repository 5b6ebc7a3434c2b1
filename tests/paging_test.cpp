// The pages after a search's first, asked for as the listener nears the end
// of the list.
#include <QListWidget>
#include <QTest>
#include <algorithm>

#include "app/band/play_order.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class PagingTest : public PlaybackTest {
 protected:
  QListWidget& list() { return *state.widgets.text; }

  // The `pn` of every search the stand-in saw at `path`, in order.
  std::vector<std::string> pages_asked_at(const std::string& path) const {
    std::vector<std::string> pages;
    for (const auto& request : service.requests()) {
      if (request.path != path) continue;
      const std::size_t at = request.query.find("&pn=") + 4;
      pages.push_back(request.query.substr(at, request.query.find('&', at) - at));
    }
    return pages;
  }

  // Scrolls to the end of the list and waits for the next page's rows.
  bool scroll_to_the_end_for(int rows) {
    list().scrollToBottom();
    return wait_until([&] { return list().count() == rows && !state.paging.asking; });
  }

  static std::string long_listing_name(int row) {
    return std::string(standin::kLongListingKeyword) + "第" + std::to_string(row + 1) + "首";
  }
};

TEST_F(PagingTest, ScrollingListsEveryPageUpToTheTotalOnTheInterfaceThatAnswered) {
  const struct {
    const char* what;
    standin::WebRefusal refusal;
    const char* path;  // where the pages are asked
    std::vector<std::string> pages;
  } cases[] = {
      {"the web search",
       standin::WebRefusal::none,
       "/api/www/search/searchMusicBykeyWord",
       {"1", "2", "3", "4"}},
      {"the client search", standin::WebRefusal::request_illegal, "/r.s", {"0", "1", "2", "3"}},
  };
  for (const auto& c : cases) {
    service.set_web_refusal(c.refusal);
    service.clear_requests();
    output.clear();
    search(standin::kLongListingKeyword);
    ASSERT_EQ(list().count(), 30) << c.what;
    for (const int rows : {60, 90, standin::kLongListingTracks}) {
      ASSERT_TRUE(scroll_to_the_end_for(rows)) << c.what << ": " << list().count() << " rows";
    }
    // Nothing is left to ask for, however the list is moved.
    list().scrollToBottom();
    list().setCurrentRow(list().count() - 1);
    EXPECT_FALSE(state.paging.asking) << c.what;
    EXPECT_EQ(pages_asked_at(c.path), c.pages) << c.what;

    ASSERT_EQ(state.results->size(), static_cast<std::size_t>(standin::kLongListingTracks)) << c.what;
    for (const int row : {0, 30, 94}) {
      EXPECT_EQ(rows()[row].toStdString(),
                "歌曲:" + long_listing_name(row) + "  歌手:" + standin::kLongListingKeyword)
          << c.what;
      EXPECT_EQ(state.results->kuwo_rid(row).text, std::to_string(standin::kLongListingFirstRid + row))
          << c.what;
    }
    // One line a row, as the first page writes them.
    const std::string out = output.diagnostics();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') -
                  (c.refusal == standin::WebRefusal::none ? 0 : 1),  // the line about the client search
              standin::kLongListingTracks)
        << c.what;
    EXPECT_NE(
        out.find(long_listing_name(94) + " " + std::to_string(standin::kLongListingFirstRid + 94) + " "),
        std::string::npos)
        << c.what;
    EXPECT_TRUE(output.failures().empty()) << output.failures();
  }
}

TEST_F(PagingTest, TheNextPageIsAskedForNearTheEndOnly) {
  search(standin::kLongListingKeyword);
  service.clear_requests();
  list().setCurrentRow(3);
  EXPECT_FALSE(state.paging.asking) << "the end is far off";

  const struct {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"scrolled within five rows of the end", [&] { list().scrollToItem(list().item(list().count() - 3)); }},
      {"↓ row by row to the last",
       [&] {
         list().setCurrentRow(0);
         for (int row = 1; row < list().count(); ++row) QTest::keyClick(&list(), Qt::Key_Down);
       }},
  };
  int rows = 30;
  for (const auto& c : cases) {
    list().scrollToTop();
    c.move();
    rows += 30;
    EXPECT_TRUE(wait_until([&] { return list().count() == rows && !state.paging.asking; })) << c.what;
  }
}

TEST_F(PagingTest, NextGoesOnIntoTheSecondPage) {
  search(standin::kLongListingKeyword);
  ASSERT_TRUE(scroll_to_the_end_for(60));
  play_and_hear(29);
  click(state.widgets.bottonDown);
  EXPECT_EQ(state.number, 30);
  EXPECT_TRUE(hears(30));
  EXPECT_EQ(now_song(state).toStdString(), long_listing_name(30) + "-" + standin::kLongListingKeyword);
}

TEST_F(PagingTest, APageKeepsWhatPlayedForPreviousWhileShuffling) {
  search(standin::kLongListingKeyword);
  set_play_order(state, PlayOrder::shuffle);
  play_and_hear(0);
  click(state.widgets.bottonDown);
  const int second = *state.number;
  ASSERT_TRUE(scroll_to_the_end_for(60));
  click(state.widgets.bottonUp);
  EXPECT_EQ(state.number, 0) << "the row that played before row " << second;
}

TEST_F(PagingTest, ANewSearchsPageNeverWaitsBehindAnEarlierSearchsStalledOne) {
  state.client.request_limits.total_timeout = std::chrono::seconds(10);  // the stall outlasts the check
  search(standin::kLongListingKeyword);
  // The earlier search's next page stalls at its service.
  service.set_delay(std::chrono::milliseconds(6000));
  service.set_misbehaviour(standin::Misbehaviour::slow);
  list().scrollToBottom();
  ASSERT_TRUE(wait_until([&] { return pages_asked_at("/api/www/search/searchMusicBykeyWord").size() == 3; }));
  // The new search goes to a service that answers at once.
  standin::StandIn prompt;
  point_client_at(prompt.host());
  search(standin::kLongListingKeyword);
  ASSERT_EQ(list().count(), 30);
  list().scrollToBottom();
  EXPECT_TRUE(wait_until([&] { return list().count() == 60; }, std::chrono::milliseconds(3000)))
      << "the new search's page came " << list().count() << " rows in";
}

TEST_F(PagingTest, AFailedPageIsOneLineAndTheRowsStay) {
  search(standin::kLongListingKeyword);
  const QStringList first = rows();
  service.set_misbehaviour(standin::Misbehaviour::not_json);
  output.clear();
  list().scrollToBottom();
  ASSERT_TRUE(wait_until([&] { return !output.failures().empty() && !state.paging.asking; }));
  const std::vector<std::string> failures = output.failure_lines();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("velmo-player: next page failed: ")) << failures[0];
  EXPECT_EQ(rows(), first);
  EXPECT_EQ(state.results->size(), 30u);
}

TEST_F(PagingTest, APageForAnEarlierSearchIsDropped) {
  search(standin::kLongListingKeyword);
  service.clear_requests();
  service.set_delay(std::chrono::milliseconds(300));
  service.set_misbehaviour(standin::Misbehaviour::slow);
  list().scrollToBottom();
  ASSERT_TRUE(state.paging.asking);
  // A page has reached the service and is on its way back. On a loaded
  // machine the poll may not look before its answer has come and the next
  // page has been asked for: then that one is the page on its way.
  ASSERT_TRUE(wait_until([&] {
    return !pages_asked_at("/api/www/search/searchMusicBykeyWord").empty() && state.paging.asking;
  }));
  search("林俊杰");
  const QStringList shown = rows();
  ASSERT_EQ(shown.size(), 2);
  // The earlier page went out first, and both wait as long: its answer
  // came in while the search waited, and found a list that had started over.
  EXPECT_EQ(rows(), shown);
  EXPECT_EQ(state.results->size(), 2u);
}

}  // namespace
}  // namespace velmo::testing_support
