// Transfers keep their connections alive for the next one, whichever thread
// it runs on, and never share one with a transfer running at the same time.
#include "net/connections.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "net/http.h"
#include "polling.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::net {
namespace {

const std::int64_t kRid = standin::default_catalogue()[0].rid;

// Runs `transfer` on a thread of its own, as the window's helper and the
// playback workers do, and waits for it.
template <typename Transfer>
void on_new_thread(Transfer transfer) {
  std::thread thread(transfer);
  thread.join();
}

std::string get(const std::string& url) { return http_get(url, {}, service_request_limits()); }

std::set<int> client_ports(const standin::StandIn& service) {
  std::set<int> ports;
  for (const auto& request : service.requests()) ports.insert(request.client_port);
  return ports;
}

TEST(ConnectionsTest, EachHostsConnectionIsReusedFromThreadToThread) {
  standin::StandIn first;
  standin::StandIn second;
  testing_support::TempFolder folder;
  // As the search, the look-up, the MP3 download and the next search would,
  // with a request to another host between them.
  on_new_thread([&] { get(first.mp3_url(kRid)); });
  on_new_thread([&] { get(second.mp3_url(kRid)); });
  on_new_thread([&] { fetch_to_file(first.mp3_url(kRid), folder / "track.mp3"); });
  on_new_thread([&] { get(second.mp3_url(kRid)); });
  on_new_thread([&] { get(first.mp3_url(kRid)); });
  EXPECT_EQ(client_ports(first).size(), 1u) << "one connection for three transfers";
  EXPECT_EQ(client_ports(second).size(), 1u) << "one connection for two transfers";
}

TEST(ConnectionsTest, TransfersAtTheSameTimeHaveConnectionsOfTheirOwn) {
  standin::StandIn service;
  testing_support::TempFolder folder;
  get(service.mp3_url(kRid));  // an idle connection, which either transfer could take
  // A download of some two seconds, as a track's takes a while, with requests beside it.
  service.set_mp3_pace(kRid, 32 * 1024);
  auto download =
      std::async(std::launch::async, [&] { fetch_to_file(service.mp3_url(kRid), folder / "track.mp3"); });
  const auto other_rid = standin::default_catalogue()[1].rid;
  // The download holds its connection before the requests beside it start,
  // however late its thread runs.
  ASSERT_TRUE(testing_support::poll_until([&] { return service.requests().size() == 2; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get(service.mp3_url(other_rid)), service.mp3_bytes(other_rid));
  download.get();
  EXPECT_EQ(client_ports(service).size(), 2u);
}

TEST(ConnectionsTest, AConnectionTheServerClosedIsReplaced) {
  auto service = std::make_unique<standin::StandIn>();
  const int port = service->port();
  on_new_thread([&] { get(service->mp3_url(kRid)); });
  // The server goes away, closing the idle connection, and comes back.
  service.reset();
  service = std::make_unique<standin::StandIn>(port, standin::default_catalogue());
  on_new_thread([&] { EXPECT_EQ(get(service->mp3_url(kRid)), service->mp3_bytes(kRid)); });
}

TEST(ConnectionsTest, AnAnswerLongerThanItsLengthDoesNotSpoilTheNextRequest) {
  const auto other_rid = standin::default_catalogue()[1].rid;
  const struct {
    const char* what;
    std::chrono::milliseconds before_next;
  } cases[] = {
      {"the excess waits on the idle connection", std::chrono::milliseconds(300)},
      {"the excess comes while the next request goes out", std::chrono::milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standin::StandIn service;
    testing_support::TempFolder folder;
    service.set_misbehaviour(standin::Misbehaviour::overlong_body);
    EXPECT_EQ(get(service.mp3_url(kRid)), service.mp3_bytes(kRid)) << "the announced bytes are the answer";
    std::this_thread::sleep_for(c.before_next);
    service.set_misbehaviour(standin::Misbehaviour::none);
    // A look-up on the same host, or the next track's download.
    EXPECT_NO_THROW(EXPECT_EQ(get(service.mp3_url(other_rid)), service.mp3_bytes(other_rid)));
    EXPECT_NO_THROW(fetch_to_file(service.mp3_url(kRid), folder / "track.mp3"));
  }
}

TEST(ConnectionsTest, ATransferThatLeavesTheIdleConnectionsNeitherTakesNorKeepsOne) {
  standin::StandIn service;
  TransferLimits beside = service_request_limits();
  beside.no_idle_connections = true;
  get(service.mp3_url(kRid));  // the warm connection a look-up leaves
  const int warm = service.requests().back().client_port;
  on_new_thread([&] { http_get(service.mp3_url(kRid), {}, beside); });
  const int own = service.requests().back().client_port;
  EXPECT_NE(own, warm) << "the warm connection is left to the others";
  get(service.mp3_url(kRid));
  EXPECT_EQ(service.requests().back().client_port, warm) << "and still there; the other was not kept";
}

TEST(ConnectionsTest, OriginIsSchemeHostAndPort) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080/mp3/1.mp3", "http://127.0.0.1:8080"},
      {"HTTPS://Example.COM?x=/y", "https://example.com:443"},
      {"http://host#frag", "http://host:80"},
      {"http://host:80/a", "http://host:80"},
      {"127.0.0.1:99/a", "http://127.0.0.1:99"},
      {"http://user:secret@host:8080/a", "http://host:8080"},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
}

}  // namespace
}  // namespace velmo::net
