// The service as it answers today: the web interface refuses, and the
// player searches and plays through the client search and the address
// server, asking the refusing interface once in a run.
#include <QListWidget>

#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

using standin::Misbehaviour;
using standin::WebRefusal;

constexpr const char* kWebSearchPath = "/api/www/search/searchMusicBykeyWord";

// The text of a row as the list shows it, with two spaces between title and artist: name A and
// artist B give "歌曲:A  歌手:B".
QString expected_row(const standin::CatalogueTrack& track) {
  return QString::fromStdString("歌曲:" + track.name + "  歌手:" + track.artist);
}

// Counts lines, not occurrences: a line that holds the part twice counts once, and empty text
// gives 0.
std::size_t lines_holding(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos ? 1 : 0;
  return count;
}

// Adds to the playback fixture a web interface that can refuse, a choice of interfaces and request
// counts. Counts and output run from the last clearing, so a test clears them just before the
// steps it measures.
class ServiceFallbackTest : public PlaybackTest {
 protected:
  // The web interface refuses from now on; what it was asked so far is forgotten.
  void refuse_on_the_web(WebRefusal refusal = WebRefusal::request_illegal) {
    service.set_web_refusal(refusal);
    // Requests and output are cleared together, so that exact counts and whole-text comparisons
    // start at the refusal.
    service.clear_requests();
    output.clear();
  }

  // A client that asks only the interfaces `api` allows, with the same limits.
  void use_api(ServiceApi api) {
    ServiceClient client(ServiceSettings{service.host(), "K8TWQ2MXVHA", "周杰伦", api});
    // Copied before the move below, which replaces the whole client and its limits with it.
    client.request_limits = state.client.request_limits;
    state.client = std::move(client);
  }

  std::size_t requests_to(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : service.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  // Searches 周杰伦 and expects the catalogue's first 30 tracks as rows.
  void search_and_see_the_catalogue() {
    search("周杰伦");
    // A failed ASSERT returns from this helper only; the calling test carries on. It also guards
    // the indexing in the loop.
    ASSERT_EQ(rows().size(), 30);
    for (int row = 0; row < 30; ++row) {
      EXPECT_EQ(rows()[row], expected_row(catalogue()[row])) << row;
      EXPECT_EQ(state.results->kuwo_rid(row).text, std::to_string(catalogue()[row].rid)) << row;
    }
  }
};

TEST_F(ServiceFallbackTest, SearchAndPlayWithEachRefusalOfTheWebInterface) {
  for (const WebRefusal refusal :
       {WebRefusal::csrf_token_not_found, WebRefusal::csrf_token_invalid, WebRefusal::request_illegal}) {
    point_client_at(service.host());  // a new run: the web interface is asked first again
    refuse_on_the_web(refusal);
    search_and_see_the_catalogue();
    EXPECT_EQ(state.results->row(3).duration_seconds, catalogue()[3].duration_seconds);
    play_and_hear(3);
    EXPECT_EQ(now_song(state).toStdString(), catalogue()[3].name + "-" + catalogue()[3].artist);
    EXPECT_EQ(pause_resume(state), "||");
    EXPECT_EQ(state.current->url, service.mp3_url(catalogue()[3].rid));
    // A refusal made up for by another interface is not told as a failure.
    EXPECT_TRUE(output.failures().empty()) << output.failures();
    EXPECT_TRUE(boxes.empty());
    // Lets this round's workers finish before the next turn starts a new run.
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
}

TEST_F(ServiceFallbackTest, TheRefusingInterfaceIsAskedOnceInARun) {
  refuse_on_the_web();
  for (int round = 0; round < 3; ++round) {
    search_and_see_the_catalogue();
    // Plays rows 0, 1 and 2, a different track each time, which is why three address look-ups are
    // expected below.
    play_and_hear(round);
  }
  // Search and look-up each learn of the refusal for themselves, so each web path is asked once;
  // the three rounds then give three requests to each client path.
  EXPECT_EQ(requests_to(kWebSearchPath), 1u);
  EXPECT_EQ(requests_to("/url"), 1u);
  EXPECT_EQ(requests_to("/r.s"), 3u);
  EXPECT_EQ(requests_to("/anti.s"), 3u) << "the JSON form answers: the text form is not asked";

  const std::string out = output.diagnostics();
  // One line for the search and one for the look-up, told at the switch and not repeated in later
  // rounds.
  EXPECT_EQ(lines_holding(out, "answers now"), 2u) << out;
  EXPECT_EQ(lines_holding(out, "the client search answers now, at http://" + service.host() + "/r.s"), 1u)
      << out;
  EXPECT_EQ(
      lines_holding(out, "the address server (JSON) answers now, at http://" + service.host() + "/anti.s"),
      1u)
      << out;
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(ServiceFallbackTest, WebSettingKeepsToTheWebInterface) {
  use_api(ServiceApi::web);
  service.clear_requests();
  search_and_see_the_catalogue();
  play_and_hear(2);
  // Kept from before the refusal, to show at the end that the failed search left the current track
  // alone.
  const std::string mp3 = state.current->url;

  refuse_on_the_web();
  search("周杰伦");
  // Compares the whole text, so a second failure line would fail the test as well.
  EXPECT_EQ(output.failures(), "velmo-player: search failed: the service refused: The request is illegal!\n");
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(requests_to("/r.s") + requests_to("/anti.s"), 0u);
  EXPECT_EQ(lines_holding(output.diagnostics(), "answers now"), 0u);
  EXPECT_EQ(state.current->url, mp3);
}

TEST_F(ServiceFallbackTest, ClientSettingNeverAsksTheWebInterface) {
  use_api(ServiceApi::client);
  service.clear_requests();
  output.clear();
  search_and_see_the_catalogue();
  play_and_hear(1);
  // The web interface is not set to refuse here, so the zero comes from the setting. The counts
  // are unsigned, so a sum of 0 means that both are 0.
  EXPECT_EQ(requests_to(kWebSearchPath) + requests_to("/url"), 0u);
  EXPECT_EQ(lines_holding(output.diagnostics(), "answers now"), 0u) << "nothing changed: nothing to tell";
}

struct QuirkCase {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Misbehaviour misbehaviour;
  std::size_t address_server_requests;  // for one look-up
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const QuirkCase& c, std::ostream* out) { *out << c.name; }

class ClientQuirkTest : public ServiceFallbackTest, public testing::WithParamInterface<QuirkCase> {};

TEST_P(ClientQuirkTest, TheRowsAndTheSoundAreTheSame) {
  refuse_on_the_web();
  // Set before the search, so the quirk covers the search, the look-up and the second search
  // below.
  service.set_misbehaviour(GetParam().misbehaviour);
  search_and_see_the_catalogue();
  // Drops the search's requests, so the count after playing belongs to one look-up.
  service.clear_requests();
  play_and_hear(4);
  EXPECT_EQ(requests_to("/anti.s"), GetParam().address_server_requests);
  EXPECT_TRUE(output.failures().empty()) << output.failures();

  search("陈奕迅");
  ASSERT_EQ(rows().size(), 2);
  EXPECT_EQ(rows()[1], expected_row(catalogue()[36])) << "an apostrophe in the title";
}

// The last argument turns each case's name into the test's suffix, as in "/single_quotes".
INSTANTIATE_TEST_SUITE_P(Quirks, ClientQuirkTest,
                         testing::Values(QuirkCase{"single_quotes", Misbehaviour::single_quoted, 1},
                                         QuirkCase{"transient_empty_page", Misbehaviour::transient_empty_once,
                                                   1},
                                         QuirkCase{"no_formats", Misbehaviour::no_formats, 1},
                                         QuirkCase{"musirc_ids", Misbehaviour::musirc_ids, 1},
                                         QuirkCase{"entities_in_names", Misbehaviour::entities_in_names, 1},
                                         QuirkCase{"address_as_text", Misbehaviour::address_as_text, 1}),
                         [](const testing::TestParamInfo<QuirkCase>& info) { return info.param.name; });

TEST_F(ServiceFallbackTest, EveryInterfaceFailingLeavesOneLineAndTheWindowAsItWas) {
  refuse_on_the_web();
  search_and_see_the_catalogue();
  play_and_hear(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // The service's length against the decoded one: a line of its own, told
  // once the whole file has arrived.
  ASSERT_TRUE(wait_until([this] { return state.current->length_checked; }));
  // A copy, not a reference, so the failed attempts below can be compared with the track as it
  // was.
  const CurrentTrack playing = *state.current;
  const QStringList listed = rows();
  const std::size_t downloads = mp3_requests(service).size();

  // Pairs each misbehaviour with the text of the last refusal, the one the failure line must
  // carry.
  const std::pair<Misbehaviour, std::string> cases[] = {
      {Misbehaviour::address_failed, "the address server has no MP3 of this track"},
      {Misbehaviour::refused_json, "the service refused: CSRF token Invalid!"},
      {Misbehaviour::not_json, "the answer is not JSON"},
  };
  for (const auto& [misbehaviour, last_refusal] : cases) {
    service.set_misbehaviour(misbehaviour);
    // The waits above matter here: a late line from the first track would land after this clearing
    // and break the comparison with empty diagnostics.
    output.clear();
    // Row 5 is not the track playing, so a wrongly accepted look-up would show as a changed
    // address or title.
    double_click_row(5);
    EXPECT_EQ(output.failures(), "velmo-player: playback failed: " + last_refusal + "\n");
    EXPECT_EQ(output.diagnostics(), "") << "no switch told, no track line";
    EXPECT_EQ(state.current->url, playing.url);
    EXPECT_EQ(now_song(state).toStdString(), playing.name + "-" + playing.artist);
    EXPECT_EQ(pause_resume(state), "||");
    EXPECT_EQ(rows(), listed);
    EXPECT_EQ(mp3_requests(service).size(), downloads) << "no other track fetched";
    EXPECT_EQ(player::live_workers(), 0);
    EXPECT_TRUE(boxes.empty());
  }

  // A search where every interface fails empties the list, as any failed
  // search. The client search, asked first by now, refused first: the web
  // search's refusal was the last.
  service.set_misbehaviour(Misbehaviour::refused_json);
  output.clear();
  search("周杰伦");
  EXPECT_EQ(output.failures(), "velmo-player: search failed: the service refused: The request is illegal!\n");
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(state.current->url, playing.url);

  // With the service answering again, a search and a play must succeed: the failures left nothing
  // stuck.
  service.set_misbehaviour(Misbehaviour::none);
  search_and_see_the_catalogue();
  play_and_hear(1);
}

}  // namespace
}  // namespace velmo::testing_support
