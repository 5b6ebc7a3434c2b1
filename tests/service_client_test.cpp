#include "service/service_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "expected_requests.h"
#include "file_helpers.h"
#include "standin.h"
#include "support/files.h"
#include "support/unique_fd.h"
#include "temp_folder.h"

namespace velmo {
namespace {

// Sets the limits alone and leaves the other options at their defaults, for the downloads that are
// expected to fail.
net::FetchOptions within(const net::TransferLimits& limits) {
  net::FetchOptions options;
  options.limits = limits;
  return options;
}

using testing_support::files_in;
using testing_support::read_file;
using testing_support::TempFolder;

// The lines of a raw request head that carry one of the four service headers.
std::vector<std::string> service_header_lines(const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(head);
  for (std::string line; std::getline(in, line);) {
    // getline stops at the line feed, so the carriage return of an HTTP line is still attached and
    // would spoil the comparison with "field: value".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const char* field : {"User-Agent:", "Referer:", "csrf:", "Cookie:"}) {
      // A prefix test at position 0, sensitive to case. Lines are kept in the order sent, so
      // callers check order as well as content.
      if (line.rfind(field, 0) == 0) lines.push_back(line);
    }
  }
  return lines;
}

// Builds the expectation from the client's own headers(), in their order: the pair "Referer" and
// "x" gives "Referer: x".
std::vector<std::string> expected_header_lines(const ServiceClient& client) {
  std::vector<std::string> lines;
  for (const auto& [field, value] : client.headers()) lines.push_back(field + ": " + value);
  return lines;
}

class ServiceClientTest : public testing::Test {
 protected:
  ServiceClient client_for(const std::string& host) {
    ServiceClient client(ServiceSettings{host, "ABCDEFGHIJ1", "周杰伦"});
    // Well below the 5 second delay used for a slow service, so those tests end by the client's
    // timeout. A client built without this helper keeps the default limits.
    client.request_limits.total_timeout = std::chrono::milliseconds(1500);
    client.download_limits.low_speed_time = std::chrono::seconds(1);
    return client;
  }

  standin::StandIn service;
  ServiceClient client = client_for(service.host());
  TempFolder folder;
};

TEST_F(ServiceClientTest, SearchSendsTheRawQueryAndReturnsTheTracks) {
  const std::vector<Track> tracks = fetch_search_page(client, "周杰伦", 1).tracks;
  ASSERT_EQ(tracks.size(), 30u);
  const auto& first = standin::default_catalogue().front();
  EXPECT_EQ(tracks[0].rid, TrackId::number(std::to_string(first.rid)));
  EXPECT_EQ(tracks[0].name, first.name);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/www/search/searchMusicBykeyWord");
  // The three characters are nine UTF-8 bytes, each sent as %XX. Comparing the whole query also
  // pins the order of the parameters and the constant reqId.
  EXPECT_EQ(requests[0].query,
            "key=%E5%91%A8%E6%9D%B0%E4%BC%A6&pn=1&rn=30&reqId=587eb002-7a86-99ce-f093-92f40a4d1155");
}

TEST_F(ServiceClientTest, KeywordWithSeparatorsArrivesAsOneKey) {
  service.set_misbehaviour(standin::Misbehaviour::empty_list);
  fetch_search_page(client, "a b&c#d+e", 1);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Cuts the query at "&pn=" to leave the key. Space, &, # and + become %20, %26, %23 and %2B; a
  // bare & would end the key after "a b", and a bare # would end the query.
  EXPECT_EQ(requests[0].query.substr(0, requests[0].query.find("&pn=")), "key=a%20b%26c%23d%2Be");
}

TEST_F(ServiceClientTest, LookUpSendsTheNumericIdAsDigits) {
  const auto& track = standin::default_catalogue()[3];
  const std::string url = fetch_mp3_url(client, TrackId::number(std::to_string(track.rid)));
  EXPECT_EQ(url, service.mp3_url(track.rid));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/url");
  EXPECT_EQ(requests[0].query, testing_support::look_up_query(track.rid));
}

TEST_F(ServiceClientTest, BothServiceRequestsCarryTheHeaderSetInOrder) {
  // Each request gets this same body, so it holds what both calls read: data.list for the search
  // and url for the look-up.
  standin::RawCapture capture(200, R"({"data":{"list":[]},"url":"http://x/1.mp3"})");
  const ServiceClient raw_client = client_for(capture.host());
  fetch_search_page(raw_client, "x", 1);
  fetch_mp3_url(raw_client, TrackId::number("1"));
  const auto heads = capture.request_heads();
  ASSERT_EQ(heads.size(), 2u);
  for (const std::string& head : heads) {
    EXPECT_EQ(service_header_lines(head), expected_header_lines(raw_client)) << head;
  }
}

TEST_F(ServiceClientTest, AnswerIsReadWhateverTheStatus) {
  // A 500 with a usable body counts as an answer, unlike 401 and 403, which a later test expects
  // to be refused whatever they carry.
  service.set_misbehaviour(standin::Misbehaviour::http_500_json);
  EXPECT_NO_THROW(fetch_search_page(client, "周杰伦", 1));
}

TEST_F(ServiceClientTest, MalformedAnswersFail) {
  for (auto misbehaviour : {standin::Misbehaviour::not_json, standin::Misbehaviour::missing_data,
                            standin::Misbehaviour::missing_list}) {
    service.set_misbehaviour(misbehaviour);
    EXPECT_THROW(fetch_search_page(client, "周杰伦", 1), std::runtime_error);
  }
  service.set_misbehaviour(standin::Misbehaviour::missing_url);
  EXPECT_THROW(fetch_mp3_url(client, TrackId::number(std::to_string(standin::default_catalogue()[0].rid))),
               std::runtime_error);
}

TEST_F(ServiceClientTest, UnreachableOrSlowServiceFails) {
  std::string closed_host;
  {
    standin::StandIn gone;
    closed_host = gone.host();
  }
  EXPECT_THROW(fetch_search_page(client_for(closed_host), "x", 1), std::runtime_error);

  service.set_misbehaviour(standin::Misbehaviour::slow);
  service.set_delay(std::chrono::seconds(5));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(fetch_search_page(client, "x", 1), std::runtime_error);
  // The bound lies between the 1.5 second limit and the 5 second delay, so passing it shows that
  // the client gave up before the answer came.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

// How many of the stand-in's requests went to `path`.
std::size_t requests_to(const std::vector<std::string>& heads, const std::string& path) {
  std::size_t count = 0;
  // The "?" closes the path, so "/r.s" matches "GET /r.s?..." but not a longer path that starts
  // the same way.
  for (const std::string& head : heads) count += head.rfind("GET " + path + "?", 0) == 0 ? 1 : 0;
  return count;
}

TEST_F(ServiceClientTest, ClientInterfacesAreSentTheUserAgentAlone) {
  standin::RawCapture capture(200, R"({"success":false,"message":"The request is illegal!"})");
  const ServiceClient raw_client = client_for(capture.host());
  EXPECT_THROW(fetch_search_page(raw_client, "x", 1), std::runtime_error);
  EXPECT_THROW(fetch_mp3_url(raw_client, TrackId::number("1")), std::runtime_error);
  const auto heads = capture.request_heads();
  // A refused search does not decide for the look-up: heads[2] is the web look-up, still tried
  // first after the web search was refused at heads[0].
  ASSERT_EQ(heads.size(), 5u) << "web search, client search, web look-up, both address server forms";
  // Relies on headers() listing the User-Agent first.
  const std::vector<std::string> user_agent_alone = {expected_header_lines(raw_client).front()};
  for (const std::size_t client_interface : {1u, 3u, 4u}) {
    EXPECT_EQ(service_header_lines(heads[client_interface]), user_agent_alone) << heads[client_interface];
  }
  EXPECT_EQ(service_header_lines(heads[2]), expected_header_lines(raw_client)) << heads[2];
}

TEST_F(ServiceClientTest, StatusesThatRefuseAreRefusalsWhateverTheBody) {
  for (const int status : {401, 403}) {
    // The body would satisfy either search interface, so the failure can come from the status
    // alone. Capture and client are new for each status, so the count of two starts from nothing.
    standin::RawCapture capture(status, R"({"data":{"list":[]},"abslist":[],"url":"http://x/1.mp3"})");
    try {
      fetch_search_page(client_for(capture.host()), "x", 1);
      // ADD_FAILURE records and does not throw, so the handler below sees the fetch's exception
      // and not this one.
      ADD_FAILURE() << status << ": no failure";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()), "the service refused: HTTP " + std::to_string(status));
    }
    EXPECT_EQ(capture.request_heads().size(), 2u) << "both search interfaces asked";
  }
}

TEST_F(ServiceClientTest, AnUnreachableServiceIsNoRefusal) {
  service.set_misbehaviour(standin::Misbehaviour::slow);
  service.set_delay(std::chrono::seconds(5));
  EXPECT_THROW(fetch_search_page(client, "x", 1), std::runtime_error);
  EXPECT_THROW(fetch_mp3_url(client, TrackId::number("1")), std::runtime_error);
  const auto requests = service.requests();
  // A timeout is not a refusal and sets off no fallback: one request for the search and one for
  // the look-up.
  ASSERT_EQ(requests.size(), 2u) << "no other interface asked";
  EXPECT_EQ(requests[0].path, "/api/www/search/searchMusicBykeyWord");
  EXPECT_EQ(requests[1].path, "/url");
}

TEST_F(ServiceClientTest, TransientEmptyPageIsAskedForAgainAtMostThreeTimes) {
  // Restricts the client to the client interfaces, so the count below holds the page requests
  // alone: the empty answer and the repeat that brings 30 tracks.
  client = ServiceClient(ServiceSettings{service.host(), "ABCDEFGHIJ1", "周杰伦", ServiceApi::client});
  service.set_misbehaviour(standin::Misbehaviour::transient_empty_once);
  EXPECT_EQ(fetch_search_page(client, "周杰伦", 1).tracks.size(), 30u);
  EXPECT_EQ(service.requests().size(), 2u);

  // Claims 3600 tracks but lists none, on each request, so the repeats run out. The empty page is
  // then returned as a result, not thrown as an error.
  standin::RawCapture always_empty(200, R"({"TOTAL":"3600","SHOW":"0","abslist":[]})");
  ServiceClient empty_client(
      ServiceSettings{always_empty.host(), "ABCDEFGHIJ1", "周杰伦", ServiceApi::client});
  EXPECT_TRUE(fetch_search_page(empty_client, "周杰伦", 1).tracks.empty());
  EXPECT_EQ(requests_to(always_empty.request_heads(), "/r.s"), 4u) << "the page and three repeats";
}

TEST_F(ServiceClientTest, DownloadWritesTheServedBytesWithoutTheHeaderSet) {
  const auto rid = standin::default_catalogue()[2].rid;
  // The two durabilities must look the same from outside: same bytes, same replacement, no extra
  // file.
  for (const net::Durability durability : {net::Durability::keep, net::Durability::cache}) {
    const std::filesystem::path target = folder / "track.mp3";
    net::fetch_to_file(service.mp3_url(rid), target,
                       {.limits = client.download_limits,
                        .durability = durability,
                        .observer = {},
                        .check = {},
                        .keep_going = {}});
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents.
    EXPECT_TRUE(read_file(target) == service.mp3_bytes(rid)) << "the file has the served bytes";
    EXPECT_EQ(files_in(folder.path()), std::set<std::string>{"track.mp3"});

    // A second download replaces the first, even while a reader still has it open.
    std::ifstream reader(target, std::ios::binary);
    standin::RawCapture capture(200, "ID3");
    net::fetch_to_file("http://" + capture.host() + "/a.mp3", target,
                       {.limits = client.download_limits,
                        .durability = durability,
                        .observer = {},
                        .check = {},
                        .keep_going = {}});
    EXPECT_EQ(read_file(target), "ID3");
    EXPECT_EQ(files_in(folder.path()), std::set<std::string>{"track.mp3"}) << "no copy or part left";
    // The stream was opened before the replacement and is first read here, so the byte comes from
    // the file it opened, not from the one that now has the name.
    EXPECT_EQ(static_cast<char>(reader.get()), service.mp3_bytes(rid)[0]) << "the reader keeps its file";
    ASSERT_EQ(capture.request_heads().size(), 1u);
    EXPECT_TRUE(service_header_lines(capture.request_heads()[0]).empty()) << capture.request_heads()[0];
    // Lets the second durability start with an empty folder too, so its first download creates the
    // file.
    std::filesystem::remove(target);
  }
}

TEST_F(ServiceClientTest, FailedDownloadLeavesTheEarlierFileAndNoPart) {
  const auto rid = standin::default_catalogue()[0].rid;
  const std::string mp3 = service.mp3_url(rid);
  const std::filesystem::path target = folder / "track.mp3";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // first download. It is written once; each case must leave it intact for the next.
  std::ofstream(target) << "earlier";

  const struct {
    const char* what;
    standin::Misbehaviour misbehaviour;
    std::string url;
  } cases[] = {
      {"404", standin::Misbehaviour::mp3_not_found, mp3},
      {"cut short", standin::Misbehaviour::mp3_cut_short, mp3},
      {"file scheme", standin::Misbehaviour::none, "file:///etc/passwd"},
      {"other scheme", standin::Misbehaviour::none, "ftp://127.0.0.1/a.mp3"},
      {"unreachable", standin::Misbehaviour::none, "http://127.0.0.1:1/a.mp3"},
  };
  for (const auto& c : cases) {
    service.set_misbehaviour(c.misbehaviour);
    EXPECT_THROW(net::fetch_to_file(c.url, target, within(client.download_limits)), std::runtime_error)
        << c.what;
    EXPECT_EQ(read_file(target), "earlier") << c.what;
    EXPECT_EQ(files_in(folder.path()), std::set<std::string>{"track.mp3"}) << c.what;
  }
}

TEST_F(ServiceClientTest, ADownloadWhoseFileEndsOtherThanTheAnswerSaidReplacesNothing) {
  const auto rid = standin::default_catalogue()[1].rid;
  const std::string served = service.mp3_bytes(rid);
  const std::filesystem::path target = folder / "track.mp3";
  const struct {
    const char* what;
    std::size_t written_past_end;  // by another writer, as a range might
    bool kept;
  } cases[] = {
      {"the answer's bytes", 0, true},
      {"a byte past the end", 1, false},
      {"a range's worth past the end", 64 * 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again in each turn, because the case that is kept replaces the contents with the
    // served bytes.
    std::ofstream(target) << "earlier";
    std::optional<net::WholeFile> told;
    const auto beside = [&](const net::BodySoFar& body) {
      told = body.whole;
      // Acts once the written bytes reach the announced length, then adds the extra ones from that
      // offset. With 1 extra byte the partial file ends at length + 1, and the download must
      // refuse it although the served bytes are all there.
      if (body.bytes_written != body.whole.length || c.written_past_end == 0) return;
      const UniqueFd fd(open_for_writing(body.partial_file));
      // The temporary string lives until the full expression ends, so its data outlasts the write.
      // A failed ASSERT here leaves the lambda, not the test.
      ASSERT_TRUE(write_at(fd.get(), std::string(c.written_past_end, 'x').data(), c.written_past_end,
                           body.whole.length));
    };
    if (c.kept) {
      net::fetch_to_file(service.mp3_url(rid), target,
                         {.limits = client.download_limits,
                          .durability = net::Durability::cache,
                          .observer = beside,
                          .check = {},
                          .keep_going = {}});
    } else {
      EXPECT_THROW(net::fetch_to_file(service.mp3_url(rid), target,
                                      {.limits = client.download_limits,
                                       .durability = net::Durability::cache,
                                       .observer = beside,
                                       .check = {},
                                       .keep_going = {}}),
                   std::runtime_error);
    }
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->length, served.size());
    EXPECT_EQ(told->validator, service.mp3_etag(rid)) << "the validator ranges ask for";
    EXPECT_TRUE(read_file(target) == (c.kept ? served : std::string("earlier")));
    EXPECT_EQ(files_in(folder.path()), std::set<std::string>{"track.mp3"}) << "no part left";
  }
}

TEST_F(ServiceClientTest, DownloadIntoAMissingFolderFails) {
  // Nothing makes the folder "no" beforehand: the download is expected to throw, not to create it.
  EXPECT_THROW(net::fetch_to_file("http://" + service.host() + "/mp3/1.mp3", folder / "no" / "a.mp3",
                                  within(client.download_limits)),
               std::runtime_error);
}

}  // namespace
}  // namespace velmo
