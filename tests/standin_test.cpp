// The stand-in's paced, cut and endless MP3 answers, which the player's
// tests lean on: what goes on the wire, that a client hanging up frees the
// server, and that no answer in flight holds up the stand-in's end.
#include "standin.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "polling.h"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using standin::Misbehaviour;

// kPath below is built from this value. Initialisation within one file runs from top to bottom, so
// the two must stay in this order.
const std::int64_t kRid = standin::default_catalogue()[0].rid;
const std::string kPath = "/mp3/" + std::to_string(kRid) + ".mp3";

// What a client got from one answer.
struct Download {
  // Stays 0 when no response headers arrive, as only the response handler in download() sets it.
  int status = 0;
  httplib::Headers headers;
  std::string body;
  bool complete = false;  // the answer ended the way it promised to
  Clock::duration took{};

  // A missing header gives "(none)", so a test can compare absence like any other value.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "(none)" : it->second;
  }
};

// Downloads `path`, hanging up once it has `keep` bytes. `received` counts
// the bytes as they come, for a test waiting on another thread.
Download download(int port, const std::string& path,
                  std::size_t keep = std::numeric_limits<std::size_t>::max(),
                  std::atomic<std::size_t>* received = nullptr) {
  httplib::Client client("127.0.0.1", port);
  // Ten seconds limit one wait for data, not the whole download, so a slow answer may run longer
  // as long as bytes keep coming.
  client.set_read_timeout(10, 0);
  Download got;
  const auto started = Clock::now();
  const httplib::Result result = client.Get(
      path,
      [&](const httplib::Response& res) {
        // Status and headers are copied as soon as they are in. A Result that ends in an error
        // holds no response to read them from, and both a hang-up and a cut answer end that way.
        got.status = res.status;
        got.headers = res.headers;
        return true;
      },
      [&](const char* data, std::size_t length) {
        got.body.append(data, length);
        if (received) *received = got.body.size();
        // Returning false makes httplib drop the connection. The check follows the append, so the
        // body can exceed `keep`: with `keep` at 1 and a first block of 1000 bytes, it ends with
        // 1000.
        return got.body.size() < keep;
      });
  got.took = Clock::now() - started;
  // A Result is true only if the transfer ended without an error, so this is false for a body
  // shorter than its Content-Length and also when this client hung up itself.
  got.complete = static_cast<bool>(result);
  return got;
}

// `size` bytes of `track` over and over.
std::string repeated(const std::string& track, std::size_t size) {
  // Whole copies are added until there are enough, then the surplus is trimmed: "abc" with size 7
  // grows to nine characters and is cut to "abcabca". `track` must not be empty unless `size` is
  // 0, or the loop would not end.
  std::string bytes;
  while (bytes.size() < size) bytes += track;
  bytes.resize(size);
  return bytes;
}

TEST(RangeMp3Test, AnswersARangeWith206UnlessToldToIgnoreIt) {
  const struct {
    bool ignored;
    std::size_t pace;  // bytes per second, 0: unpaced
    int status;
  } cases[] = {{false, 0, 206}, {false, 64'000, 206}, {true, 0, 200}, {true, 64'000, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ignored) + " " + std::to_string(c.pace));
    standin::StandIn service;
    service.set_mp3_ranges_ignored(c.ignored);
    service.set_mp3_pace(kRid, c.pace);
    const std::string whole = service.mp3_bytes(kRid);
    // The range asks for the last 20,000 bytes, about 0.3 s at 64,000 a second. The track must be
    // at least that long, or the unsigned subtraction wraps round.
    const std::size_t from = whole.size() - 20'000;
    httplib::Client client("127.0.0.1", service.port());
    const httplib::Result result = client.Get(kPath, {{"Range", "bytes=" + std::to_string(from) + "-"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.ignored) {
      // Bodies are compared inside EXPECT_TRUE throughout, because EXPECT_EQ would print both
      // binary strings on a failure.
      EXPECT_TRUE(result->body == whole) << "the whole body";
      EXPECT_FALSE(result->has_header("Content-Range"));
    } else {
      EXPECT_TRUE(result->body == whole.substr(from)) << "the rest, from the byte asked for";
      // The last position in Content-Range is inclusive, hence the minus one: a track of 50,000
      // bytes gives "bytes 30000-49999/50000".
      EXPECT_EQ(result->get_header_value("Content-Range"), "bytes " + std::to_string(from) + "-" +
                                                               std::to_string(whole.size() - 1) + "/" +
                                                               std::to_string(whole.size()));
    }
  }
}

struct PaceCase {
  std::string name;
  // A function rather than a number, since the two cases set the same pace through different
  // calls: one for kRid alone, the other for the default.
  std::function<void(standin::StandIn&, std::size_t bytes_per_second)> set_pace;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class PacedMp3Test : public testing::TestWithParam<PaceCase> {};

TEST_P(PacedMp3Test, PromisesEveryByteAndKeepsToTheRate) {
  standin::StandIn service;
  const std::string track = service.mp3_bytes(kRid);
  GetParam().set_pace(service, track.size());  // about one second for the track

  const Download got = download(service.port(), kPath);
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.header("Content-Length"), std::to_string(track.size()));
  EXPECT_TRUE(got.body == track) << "got " << got.body.size() << " bytes of " << track.size();
  // The last run leaves a tick before the second is over.
  EXPECT_GE(got.took, 900ms);
}

INSTANTIATE_TEST_SUITE_P(
    Pace, PacedMp3Test,
    testing::Values(
        PaceCase{"own_pace", [](standin::StandIn& s, std::size_t pace) { s.set_mp3_pace(kRid, pace); }},
        PaceCase{"every_track", [](standin::StandIn& s, std::size_t pace) { s.set_default_mp3_pace(pace); }}),
    [](const auto& info) { return info.param.name; });

struct CutCase {
  std::string name;
  std::size_t pace;
  std::size_t cut_after;
  Clock::duration at_least;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutMp3Test : public testing::TestWithParam<CutCase> {};

TEST_P(CutMp3Test, PromisesTheWholeTrackSendsTheCutAndHangsUp) {
  const CutCase& c = GetParam();
  standin::StandIn service;
  const std::string track = service.mp3_bytes(kRid);
  // The cut must fall inside the track, otherwise the whole of it would arrive and there would be
  // no early end to observe.
  ASSERT_GT(track.size(), c.cut_after);
  service.set_mp3_pace(kRid, c.pace);
  service.set_mp3_cut_after(kRid, c.cut_after);

  const Download cut = download(service.port(), kPath);
  EXPECT_FALSE(cut.complete);
  EXPECT_EQ(cut.status, 200);
  // The full length is still promised, and that is how the client knows the connection closed too
  // soon. Without it, a body ended by the close could pass for a complete one.
  EXPECT_EQ(cut.header("Content-Length"), std::to_string(track.size()));
  EXPECT_TRUE(cut.body == track.substr(0, c.cut_after)) << "got " << cut.body.size() << " bytes";
  EXPECT_GE(cut.took, c.at_least);

  service.clear_mp3_cut(kRid);
  service.set_mp3_pace(kRid, 0);
  const Download whole = download(service.port(), kPath);
  EXPECT_TRUE(whole.complete);
  EXPECT_TRUE(whole.body == track) << "got " << whole.body.size() << " bytes";
}

// In the paced case, runs of 1000 bytes at 20,000 a second are 50 ms apart. Nine gaps precede the
// tenth run, which gives the 450 ms, and the bound of 400 ms leaves some slack. The last case cuts
// at 0, so the client gets headers and no body.
INSTANTIATE_TEST_SUITE_P(Cut, CutMp3Test,
                         testing::Values(CutCase{"unpaced", 0, 10000, 0ms},
                                         // Runs of 1000 bytes, the tenth leaving at 450 ms.
                                         CutCase{"paced", 20000, 10000, 400ms},
                                         CutCase{"nothing", 0, 0, 0ms}),
                         [](const auto& info) { return info.param.name; });

struct EndlessCase {
  std::string name;
  Misbehaviour misbehaviour;
  std::string framing_header;  // what tells the client the length is not known
  std::string framing_value;
  std::size_t keep_tracks;  // the client hangs up after this many tracks and bytes
  std::size_t keep_bytes;
  Clock::duration at_least;
};

void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

class EndlessMp3Test : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessMp3Test, SendsTheTrackOverAndOverWithoutALength) {
  const EndlessCase& c = GetParam();
  standin::StandIn service;
  service.set_misbehaviour(c.misbehaviour);
  const std::string track = service.mp3_bytes(kRid);
  // For "endless" this is three tracks and one byte, so the body has to cross the seam between
  // copies three times. For "drip" it is a flat 3000 bytes, about two seconds at its rate.
  const std::size_t keep = c.keep_tracks * track.size() + c.keep_bytes;

  const Download got = download(service.port(), kPath, keep);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.header("Content-Length"), "(none)");
  EXPECT_EQ(got.header(c.framing_header), c.framing_value);
  // The client stops only after a whole block, so the body may be longer than `keep`; the
  // comparison below therefore repeats the track to the size that really arrived.
  ASSERT_GE(got.body.size(), keep);
  EXPECT_TRUE(got.body == repeated(track, got.body.size()));
  EXPECT_GE(got.took, c.at_least);
}

// More hang-ups than the server has workers: a worker still sending to a
// client that left would leave the last requests unanswered.
TEST_P(EndlessMp3Test, HangingUpFreesTheServer) {
  standin::StandIn service;
  service.set_misbehaviour(GetParam().misbehaviour);
  for (int i = 0; i < 40; ++i) {
    const Download got = download(service.port(), kPath, 1);
    // A request that nobody answers shows up as status 0 once the read timeout has passed. ASSERT
    // ends the test there instead of sitting through the same wait for each remaining round.
    ASSERT_EQ(got.status, 200) << "hang-up " << i;
  }
  // An endless answer can never count as complete, so normal answers have to be restored before
  // the final check.
  service.set_misbehaviour(Misbehaviour::none);
  EXPECT_TRUE(download(service.port(), kPath).complete);
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessMp3Test,
                         testing::Values(EndlessCase{"endless", Misbehaviour::mp3_endless, "Connection",
                                                     "close", 3, 1, 0ms},
                                         // 3000 bytes at 1536 a second: the last run leaves after 1.9 s.
                                         EndlessCase{"drip", Misbehaviour::mp3_drip, "Transfer-Encoding",
                                                     "chunked", 0, 3000, 1500ms}),
                         [](const auto& info) { return info.param.name; });

// A client that asks for `path` and then never reads a byte.
class StalledClient {
 public:
  StalledClient(int port, const std::string& path) : sock_(::socket(AF_INET, SOCK_STREAM, 0)) {
    int small = 4096;
    ::setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(sock_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      ADD_FAILURE() << "cannot ask 127.0.0.1:" << port;
    }
  }
  ~StalledClient() { ::close(sock_); }
  // The bytes of the answer that have arrived and wait to be read.
  std::size_t unread() const {
    int bytes = 0;
    return ::ioctl(sock_, FIONREAD, &bytes) == 0 ? static_cast<std::size_t>(bytes) : 0;
  }
  StalledClient(const StalledClient&) = delete;
  StalledClient& operator=(const StalledClient&) = delete;

 private:
  int sock_;
};

struct InFlightCase {
  std::string name;
  std::function<void(standin::StandIn&)> misbehave;
  bool client_reads;
};

void PrintTo(const InFlightCase& c, std::ostream* out) { *out << c.name; }

class InFlightTest : public testing::TestWithParam<InFlightCase> {};

// httplib gives a stalled write five seconds, and a stand-in ends only once
// every answer has.
TEST_P(InFlightTest, StandInEndsPromptlyWithAnAnswerGoingOut) {
  const InFlightCase& c = GetParam();
  auto service = std::make_unique<standin::StandIn>();
  c.misbehave(*service);
  const int port = service->port();

  std::atomic<std::size_t> received{0};
  std::thread reader;
  std::unique_ptr<StalledClient> stalled;
  if (c.client_reads) {
    reader = std::thread([&] { download(port, kPath, std::numeric_limits<std::size_t>::max(), &received); });
  } else {
    stalled = std::make_unique<StalledClient>(port, kPath);
  }
  ASSERT_TRUE(testing_support::poll_until([&] { return !service->requests().empty(); }, 5s, 5ms));
  if (c.client_reads) {
    testing_support::poll_until([&] { return received > 0; }, 1s, 5ms);
  } else {
    // The answer fills the client's small buffer, and the stand-in's writes
    // stall behind it.
    ASSERT_TRUE(testing_support::poll_until([&] { return stalled->unread() >= 2048; }, 5s, 5ms));
  }

  const auto started = Clock::now();
  service.reset();
  const auto took = Clock::now() - started;
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  if (reader.joinable()) reader.join();
}

// Only "endless_unread" leaves its answer unread. It needs the endless body to fill the socket
// buffers, which one byte a second could not do within the 200 ms allowed.
INSTANTIATE_TEST_SUITE_P(
    InFlight, InFlightTest,
    testing::Values(
        InFlightCase{"paced", [](standin::StandIn& s) { s.set_mp3_pace(kRid, 1); }, true},
        InFlightCase{"endless", [](standin::StandIn& s) { s.set_misbehaviour(Misbehaviour::mp3_endless); },
                     true},
        InFlightCase{"endless_unread",
                     [](standin::StandIn& s) { s.set_misbehaviour(Misbehaviour::mp3_endless); }, false},
        InFlightCase{"drip", [](standin::StandIn& s) { s.set_misbehaviour(Misbehaviour::mp3_drip); }, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmo
