// The real program as the system starts and stops it: signals in every
// state, closed or broken standard output, no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QTest>
#include <functional>

#include "app/startup.h"
#include "child_process.h"
#include "file_helpers.h"
#include "net/partial_file.h"
#include "player_environment.h"
#include "standin.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

class ProcessTest : public testing::Test {
 protected:
  std::map<std::string, std::string> environment() const { return player_environment(home, service.host()); }
  std::filesystem::path cache() const { return home / "cache" / "music_back_file"; }
  std::filesystem::path downloads() const { return home / "Music" / "Download music"; }

  // Waits until the probe says it has reached its state.
  static bool ready(const ChildProcess& probe) {
    return QTest::qWaitFor([&probe] { return probe.standard_output().find("ready") != std::string::npos; },
                           15'000);
  }

  // Polls until `done`, for up to 10 s.
  static bool service_sees(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10'000); }

  bool mp3_requests_reach(std::size_t count) const {
    return service_sees([this, count] {
      std::size_t mp3s = 0;
      // Each match adds 1, so other requests count for nothing. The comparison is "at least", as
      // more may arrive between two polls.
      for (const auto& request : service.requests()) mp3s += request.path.rfind("/mp3/", 0) == 0;
      return mp3s >= count;
    });
  }

  static std::set<std::string> partial_files_in(const std::filesystem::path& folder) {
    std::set<std::string> partial;
    for (const std::string& name : files_in(folder)) {
      // Finished tracks may stay in the folder; only names that the download code itself counts as
      // partial are reported.
      if (net::is_partial_file_name(name)) partial.insert(name);
    }
    return partial;
  }

  TempFolder home;
  standin::StandIn service;
};

TEST_F(ProcessTest, TerminationSignalsEndThePlayerInEveryStateWithoutPartialFiles) {
  const struct {
    const char* state;
    int signal;
  } cases[] = {
      {"idle", SIGTERM},   {"downloading", SIGINT}, {"playing", SIGHUP},
      {"paused", SIGTERM}, {"saving", SIGINT},      {"downloading", SIGHUP},
  };
  // The cases share one home, so a partial file left behind by one would also show up in those
  // after it. A failed ASSERT ends the whole loop.
  for (const auto& c : cases) {
    const std::string state = c.state;
    // A download under way meets the signal: four seconds a track.
    service.set_default_mp3_pace(state == "downloading" ? 16000 : 0);
    // Cleared before the child starts, so that the count of mp3 requests below belongs to this
    // case alone.
    service.clear_requests();
    ChildProcess probe(VELMO_PLAYER_PROBE_PATH, environment(), home.path(), {"state", state});
    ASSERT_TRUE(ready(probe)) << state << ": " << probe.standard_error();
    if (state == "saving") {
      // Playback was fetched at pace 0 before "ready"; slowing the service only now keeps the save
      // unfinished when the signal arrives.
      service.set_default_mp3_pace(16000);  // the save starts half a second after "ready"
      // The first mp3 request was the playback of row 0, the second is the save.
      ASSERT_TRUE(mp3_requests_reach(2)) << "the save is under way";
      // Without a partial file seen before the signal, finding none afterwards would prove
      // nothing.
      ASSERT_TRUE(service_sees([this] { return !partial_files_in(downloads()).empty(); }))
          << "the save has begun its file";
    }
    const auto sent = std::chrono::steady_clock::now();
    probe.send(c.signal);
    const std::optional<int> status = probe.wait_for_exit(1s);
    ASSERT_TRUE(status.has_value()) << state << " " << c.signal << ": still running";
    // A death by signal is reported as the negated number, so SIGTERM, 15, gives -15. A player
    // that caught the signal and called exit would give zero or more and fail here.
    EXPECT_EQ(*status, -c.signal) << state << ": ends as a signalled program does";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s) << state;
    EXPECT_TRUE(partial_files_in(cache()).empty()) << state;
    EXPECT_TRUE(partial_files_in(downloads()).empty()) << state;
  }
}

TEST_F(ProcessTest, ClosedStandardOutputIsReopenedOnNothing) {
  ChildProcess probe(VELMO_PLAYER_PROBE_PATH, environment(), home.path(), {"state", "searched"},
                     StandardOutput::closed);
  // "ready" cannot be read from a closed output, so the search request reaching the service is the
  // sign that startup is over.
  ASSERT_TRUE(service_sees([this] { return !service.requests().empty(); })) << "the search";
  const std::filesystem::path out = "/proc/" + std::to_string(probe.pid()) + "/fd/1";
  // Descriptor 1 left free would go to the next file the process opens, as the lowest free number
  // is reused, and diagnostic lines would land in that file.
  EXPECT_EQ(std::filesystem::read_symlink(out), "/dev/null") << "the diagnostic lines go nowhere else";
  // No status after 200 ms means that the player is still running.
  EXPECT_FALSE(probe.wait_for_exit(200ms).has_value()) << probe.standard_error();
}

// Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process, so the
// player has to survive its own diagnostic lines.
TEST_F(ProcessTest, ReaderOfTheOutputGoingAwayDoesNotEndThePlayer) {
  ChildProcess probe(VELMO_PLAYER_PROBE_PATH, environment(), home.path(), {"state", "searched"},
                     StandardOutput::broken_pipe);
  ASSERT_TRUE(service_sees([this] { return !service.requests().empty(); })) << "the search";
  // Thirty diagnostic lines and "ready" went into the broken pipe.
  EXPECT_FALSE(probe.wait_for_exit(1s).has_value()) << "status " << probe.wait_for_exit(0ms).value_or(0);
  probe.terminate();
  // -SIGTERM shows that the player lived until this signal and did not end earlier for another
  // reason.
  EXPECT_EQ(probe.wait_for_exit(5s), -SIGTERM);
}

// The setting as the real program reads it, against a service whose web
// interface refuses as the real one does today.
TEST_F(ProcessTest, TheServiceApiSettingChoosesTheInterfacesAsked) {
  // With "auto" the refused search and the refused track lookup are each followed by a client
  // request: 2 and 2. "client" skips the web, 0 and 2. "web" stops at the refused search, 1 and 0,
  // so there is no row to play. Unset must behave as "auto".
  const struct {
    const char* api;  // nullptr: unset
    std::size_t web_requests;
    std::size_t client_requests;
    bool plays;
    const char* failure;
  } cases[] = {
      {nullptr, 2, 2, true, ""},
      {"auto", 2, 2, true, ""},
      {"client", 0, 2, true, ""},
      {"web", 1, 0, false, "velmo-player: search failed: the service refused: The request is illegal!\n"},
  };
  service.set_web_refusal(standin::WebRefusal::request_illegal);
  for (const auto& c : cases) {
    const std::string name = c.api ? c.api : "unset";
    service.clear_requests();
    auto variables = environment();
    if (c.api) variables["VELMO_SERVICE_API"] = c.api;
    const TempFolder output;  // the child opens its output files: none left from the case before
    ChildProcess probe(VELMO_PLAYER_PROBE_PATH, variables, output.path(), {"state", "downloading"});
    ASSERT_TRUE(ready(probe)) << name << ": " << probe.standard_error();
    if (c.plays) {
      // The probe says "ready" right after the double-click, when the lookups may still be under
      // way. The mp3 request comes after them, so once it is seen the counts below are complete.
      EXPECT_TRUE(mp3_requests_reach(1)) << name;
    }
    std::size_t web = 0;
    std::size_t client = 0;
    for (const auto& request : service.requests()) {
      web += request.path == "/api/www/search/searchMusicBykeyWord" || request.path == "/url";
      client += request.path == "/r.s" || request.path == "/anti.s";
    }
    EXPECT_EQ(web, c.web_requests) << name;
    EXPECT_EQ(client, c.client_requests) << name;
    // Compared whole: where the client interface takes over, the refusal must leave nothing on
    // standard error.
    EXPECT_EQ(probe.standard_error(), c.failure) << name;
    const std::string out = probe.standard_output();
    const bool told = out.find("the client search answers now") != std::string::npos;
    // The notice is due only when both interfaces were asked: 2 and 2 expects it, while 0 and 2 or
    // 1 and 0 must not show it.
    EXPECT_EQ(told, c.web_requests > 0 && c.client_requests > 0) << name << ": " << out;
    probe.terminate();
    probe.wait_for_exit(5s);
  }
}

TEST_F(ProcessTest, NoDisplayIsOneLineAndStatusOne) {
  auto without_display = environment();
  // Overrides the offscreen platform, so that Qt needs an X server and finds none at the display
  // number below.
  without_display["QT_QPA_PLATFORM"] = "xcb";
  without_display["DISPLAY"] = ":9999";
  without_display["WAYLAND_DISPLAY"] = "";
  ChildProcess player(VELMO_PLAYER_PATH, without_display, home.path());
  const std::optional<int> status = player.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value());
  // Left to itself, Qt aborts when no platform plugin can start, which would show here as -SIGABRT
  // instead of an exit status.
  EXPECT_EQ(*status, kExitStartupFailed) << "no abort, no core";
  const std::string err = player.standard_error();
  // rfind from position 0 tests for a prefix. With the single newline counted below, this leaves
  // no room for lines from Qt itself.
  EXPECT_EQ(err.rfind("velmo-player: cannot open the display: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace velmo::testing_support
