#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/search/search.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using SearchTest = PlayerTest;

QString expected_row(const standin::CatalogueTrack& track) {
  return QString::fromStdString("歌曲:" + track.name + "  歌手:" + track.artist);
}

TEST_F(SearchTest, ListsOneRowPerTrackAndWritesADiagnosticLine) {
  // Clears earlier output, since the newlines counted below must come from this search alone.
  output.clear();
  search("周杰伦");
  const std::string out = output.diagnostics();

  const auto& catalogue = standin::default_catalogue();
  // Stops here on a short list, because rows()[29] below would be out of range.
  ASSERT_EQ(rows().size(), 30);
  EXPECT_EQ(rows()[0], expected_row(catalogue[0]));
  EXPECT_EQ(rows()[29], expected_row(catalogue[29]));
  ASSERT_EQ(state.results->size(), 30u);
  EXPECT_EQ(state.results->kuwo_rid(1), TrackId::number(std::to_string(catalogue[1].rid)));
  EXPECT_EQ(state.results->kuwo_name(1), catalogue[1].name);
  EXPECT_EQ(state.results->kuwo_artist(1), catalogue[1].artist);
  EXPECT_EQ(state.results->row(1).pic120,
            "http://" + service.host() + "/pic/" + std::to_string(catalogue[1].rid) + ".jpg");
  EXPECT_EQ(state.widgets.text->currentRow(), -1) << "no row is selected";

  const std::string first_line = out.substr(0, out.find('\n'));
  const std::string expected_start =
      catalogue[0].name + " " + std::to_string(catalogue[0].rid) + " " + catalogue[0].artist + " http://";
  // Compares only the start, leaving the rest of the address open. A shorter line gives a shorter
  // substring, so it fails here without throwing.
  EXPECT_EQ(first_line.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 30);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SearchTest, ReturnInTheEntrySearchesToo) {
  type_in_entry("周杰伦");
  QTest::keyClick(state.widgets.entry, Qt::Key_Return);
  EXPECT_EQ(rows().size(), 30);
}

TEST_F(SearchTest, EmptyEntryShowsTheReminderAndKeepsTheList) {
  search("周杰伦");
  const QStringList earlier = rows();
  // Forgets the first search's request, so that the check below shows the empty entry sent
  // nothing.
  service.clear_requests();

  search("");
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示:", "请输入歌曲名/歌手名后再进行搜索！"}}));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(rows(), earlier);
  EXPECT_EQ(state.results->size(), 30u);
}

TEST_F(SearchTest, BlanksAreSearchedUnchanged) {
  search("   ");
  EXPECT_TRUE(boxes.empty());
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Three blanks become three %20, neither trimmed nor taken for an empty entry. The cut at "&pn="
  // leaves only the key.
  EXPECT_EQ(requests[0].query.substr(0, requests[0].query.find("&pn=")), "key=%20%20%20");
}

TEST_F(SearchTest, AnswerWithoutTracksEmptiesTheList) {
  // Fills the list first, or finding it empty afterwards would prove nothing.
  search("周杰伦");
  service.set_misbehaviour(standin::Misbehaviour::empty_list);
  search("周杰伦");
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(state.results->size(), 0u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SearchTest, FailedSearchLeavesAnEmptyListAndTheNextOneWorks) {
  search("周杰伦");
  for (auto misbehaviour : {standin::Misbehaviour::not_json, standin::Misbehaviour::missing_data,
                            standin::Misbehaviour::missing_list}) {
    service.set_misbehaviour(misbehaviour);
    output.clear();
    search("周杰伦");
    const std::string err = output.failures();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(state.results->size(), 0u);
    // A backward search from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("velmo-player: search failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_TRUE(boxes.empty());

  service.set_misbehaviour(standin::Misbehaviour::none);
  search("周杰伦");
  EXPECT_EQ(rows().size(), 30);
}

TEST_F(SearchTest, TheServicesRefusalIsNamedOnOneLine) {
  const std::pair<standin::Misbehaviour, std::string> cases[] = {
      {standin::Misbehaviour::refused_json, "CSRF token Invalid!"},
      {standin::Misbehaviour::refused_text, standin::refused_text().substr(0, 80)},
  };
  for (const auto& [misbehaviour, reason] : cases) {
    service.set_misbehaviour(misbehaviour);
    output.clear();
    search("周杰伦");
    // The whole failure output is compared, so a second line would fail too.
    EXPECT_EQ(output.failures(), "velmo-player: search failed: the service refused: " + reason + "\n");
    EXPECT_TRUE(rows().isEmpty());
  }
}

TEST_F(SearchTest, PastedTextIsNotCutShort) {
  // A QLineEdit holds 32767 characters unless its limit is raised, so 40000 would show a cut.
  const QString pasted(40000, QChar(u'歌'));
  type_in_entry(pasted);
  get_input(state);
  EXPECT_EQ(QString::fromStdString(*state.user_input), pasted);
}

TEST_F(SearchTest, TrackWithTextIdIsListed) {
  service.set_misbehaviour(standin::Misbehaviour::rid_as_text);
  search("周杰伦");
  ASSERT_EQ(state.results->size(), 30u);
  EXPECT_EQ(state.results->kuwo_rid(0).kind, TrackId::Kind::text);
}

TEST_F(SearchTest, RealReminderBoxIsModalWithItsTitleAndMessage) {
  EXPECT_EQ(click_and_accept_real_box(state.widgets.bottonSearch),
            ShownBox({"温馨提示:", "请输入歌曲名/歌手名后再进行搜索！"}));
}

}  // namespace
}  // namespace velmo::testing_support
