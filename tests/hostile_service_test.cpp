// Every way the service can misbehave, against every operation that meets
// it: the player never crashes or hangs, reports one line, leaves no file
// behind, shows no box, and works normally again afterwards.
#include <QListWidget>
#include <QPushButton>

#include "app/choice/playback_handlers.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

using standin::Misbehaviour;

enum class Operation { search, look_up, playback_download, save_download };

// Faults that are not a stand-in misbehaviour.
enum class Fault { misbehaviour, refused, slow, other_scheme };

struct HostileCase {
  std::string name;
  Operation operation;
  Misbehaviour misbehaviour;
  Fault fault = Fault::misbehaviour;
  bool fails = true;  // false: the answer is odd but usable, and used
  // What ends a case that no clock ends, as its failure line says: the
  // limit that stops it is asserted, not how long it took.
  const char* ended_by = nullptr;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

constexpr auto kRequestLimit = 1500ms;
constexpr auto kStallLimit = 1s;
// What a case may take past its limit. It stays under what a slow server
// holds an answer back (6 s) less the longer limit, so that a limit not kept
// shows. Sanitizer builds need more. (A huge answer is not timed: its
// case asserts the limit that stops it.)
#ifdef VELMO_SANITIZED
constexpr auto kMargin = 4s;
#else
constexpr auto kMargin = 2500ms;
#endif

class HostileServiceTest : public PlaybackTest, public testing::WithParamInterface<HostileCase> {
 protected:
  HostileServiceTest() {
    state.client.request_limits.total_timeout = kRequestLimit;
    state.client.download_limits.low_speed_time =
        std::chrono::duration_cast<std::chrono::seconds>(kStallLimit);
    state.client.save_limits.low_speed_time = state.client.download_limits.low_speed_time;
    serve_mp3s_from(mp3_service, 1);
  }

  // The look-up sends every row to this one address on `server`.
  void serve_mp3s_from(const standin::StandIn& server, int row) {
    service.set_url_override(server.mp3_url(catalogue()[row].rid));
  }

  // Puts the fault on the side the operation meets: the service itself for
  // search and look-up, the MP3 server for the downloads.
  void inject(const HostileCase& c) {
    const bool service_side = c.operation == Operation::search || c.operation == Operation::look_up;
    standin::StandIn& target = service_side ? service : mp3_service;
    switch (c.fault) {
      case Fault::misbehaviour:
        target.set_misbehaviour(c.misbehaviour);
        break;
      case Fault::slow:
        target.set_misbehaviour(Misbehaviour::slow);
        target.set_delay(6s);
        break;
      case Fault::refused:
        if (service_side) {
          point_client_at("127.0.0.1:1");
        } else {
          give_mp3_address("http://127.0.0.1:1/mp3/1.mp3");
        }
        break;
      case Fault::other_scheme:
        give_mp3_address("ftp://" + mp3_service.host() + "/mp3/1.mp3");
        break;
    }
  }

  // The address the next look-up gives, or for a save the address the last
  // look-up gave.
  void give_mp3_address(const std::string& url) {
    service.set_url_override(url);
    if (GetParam().operation == Operation::save_download) state.current->url = url;
  }

  void heal() {
    service.set_misbehaviour(Misbehaviour::none);
    mp3_service.set_misbehaviour(Misbehaviour::none);
    point_client_at(service.host());
    serve_mp3s_from(mp3_service, 0);
  }

  standin::StandIn mp3_service;
};

TEST_P(HostileServiceTest, EndsCleanlyAndTheNextUseWorks) {
  const HostileCase& c = GetParam();
  if (c.operation == Operation::save_download) {
    play_and_hear(1);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    // A track whole in the cache is copied: this one is fetched, and meets the fault.
    std::filesystem::remove(cache_file(1));
  }
  inject(c);

  output.clear();
  const auto started = std::chrono::steady_clock::now();
  switch (c.operation) {
    case Operation::search:
      search("周杰伦");
      break;
    case Operation::look_up:
    case Operation::playback_download:
      double_click_row(1);
      break;
    case Operation::save_download:
      EXPECT_TRUE(save_and_wait());
      break;
  }
  EXPECT_TRUE(wait_until([] { return player::live_workers() == 0; }, 30s));
  const auto took = std::chrono::steady_clock::now() - started;
  const std::vector<std::string> failures = output.failure_lines();

  const auto limit =
      c.operation == Operation::search || c.operation == Operation::look_up ? kRequestLimit : kStallLimit;
  if (c.ended_by == nullptr) {
    EXPECT_LT(took, limit + kMargin) << "took "
                                     << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                     << " ms";
  } else if (!failures.empty()) {
    EXPECT_NE(failures[0].find(c.ended_by), std::string::npos) << failures[0];
  }
  EXPECT_EQ(failures.size(), c.fails ? 1u : 0u) << (failures.empty() ? "" : failures[0]);
  EXPECT_TRUE(boxes.empty() || !c.fails) << "no box for a failure";
  EXPECT_TRUE(cached_track_files().empty() || c.operation == Operation::save_download || !c.fails)
      << "no cache file and no temporary file, but " << [this] {
           std::string names;
           for (const std::string& name : cached_track_files()) names += name + " ";
           return names;
         }();

  const std::string shown = catalogue()[1].name + "-" + catalogue()[1].artist;
  switch (c.operation) {
    case Operation::search:
      if (c.fails) {
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(state.results->size(), 0u);
      } else {
        EXPECT_EQ(rows().size(), 30);
        EXPECT_EQ(state.results->size(), 30u);
      }
      break;
    case Operation::look_up:
      EXPECT_EQ(state.number, 1);
      EXPECT_EQ(state.current.has_value(), !c.fails);
      EXPECT_EQ(pause_resume(state), c.fails ? "▶" : "||");
      EXPECT_EQ(now_song(state).toStdString(), c.fails ? "" : shown);
      break;
    case Operation::playback_download:
      // The chosen track failed: nothing plays, and the button says so.
      EXPECT_TRUE(wait_until([&] { return pause_resume(state) == (c.fails ? "▶" : "||"); }, 1s))
          << pause_resume(state).toStdString();
      EXPECT_EQ(now_song(state).toStdString(), shown);
      break;
    case Operation::save_download:
      EXPECT_TRUE(track_files_in(state.folders.downloads).empty() || !c.fails)
          << "no saved file, no temporary file";
      EXPECT_EQ(now_song(state).toStdString(), shown);
      break;
  }

  heal();
  search("周杰伦");
  ASSERT_EQ(rows().size(), 30);
  double_click_row(0);
  EXPECT_TRUE(hears(0)) << "the player works again";
}

std::vector<HostileCase> hostile_cases() {
  std::vector<HostileCase> cases = {
      {"search_refused", Operation::search, Misbehaviour::none, Fault::refused},
      {"search_slow", Operation::search, Misbehaviour::none, Fault::slow},
      {"search_not_json", Operation::search, Misbehaviour::not_json},
      {"search_missing_data", Operation::search, Misbehaviour::missing_data},
      {"search_missing_list", Operation::search, Misbehaviour::missing_list},
      {"search_data_is_array", Operation::search, Misbehaviour::data_is_array},
      {"search_list_is_object", Operation::search, Misbehaviour::list_is_object},
      {"search_rid_is_object", Operation::search, Misbehaviour::rid_is_object, Fault::misbehaviour, false},
      {"search_name_is_number", Operation::search, Misbehaviour::name_is_number, Fault::misbehaviour, false},
      {"search_status_500_with_json", Operation::search, Misbehaviour::http_500_json, Fault::misbehaviour,
       false},
      {"look_up_refused", Operation::look_up, Misbehaviour::none, Fault::refused},
      {"look_up_slow", Operation::look_up, Misbehaviour::none, Fault::slow},
      {"look_up_not_json", Operation::look_up, Misbehaviour::not_json},
      {"look_up_missing_url", Operation::look_up, Misbehaviour::missing_url},
      {"look_up_url_is_number", Operation::look_up, Misbehaviour::url_is_number},
      {"look_up_url_is_empty", Operation::look_up, Misbehaviour::url_is_empty},
      {"playback_refused", Operation::playback_download, Misbehaviour::none, Fault::refused},
      {"playback_stalled", Operation::playback_download, Misbehaviour::none, Fault::slow},
      {"playback_other_scheme", Operation::playback_download, Misbehaviour::none, Fault::other_scheme},
      {"playback_not_mp3", Operation::playback_download, Misbehaviour::mp3_not_mp3},
      {"save_refused", Operation::save_download, Misbehaviour::none, Fault::refused},
      {"save_stalled", Operation::save_download, Misbehaviour::none, Fault::slow},
      {"save_other_scheme", Operation::save_download, Misbehaviour::none, Fault::other_scheme},
  };
  // Faults every endpoint can show, against every operation.
  const std::pair<const char*, Misbehaviour> everywhere[] = {
      {"reset", Misbehaviour::connection_reset},
      {"cut_short", Misbehaviour::body_cut_short},
      {"status_404", Misbehaviour::http_404},
      {"status_500", Misbehaviour::http_500},
      {"redirect_to_file", Misbehaviour::redirect_to_file},
  };
  const std::pair<const char*, Operation> operations[] = {
      {"search", Operation::search},
      {"look_up", Operation::look_up},
      {"playback", Operation::playback_download},
      {"save", Operation::save_download},
  };
  for (const auto& [fault_name, misbehaviour] : everywhere) {
    for (const auto& [operation_name, operation] : operations) {
      cases.push_back({std::string(operation_name) + "_" + fault_name, operation, misbehaviour});
    }
  }
  // A 50 MiB answer: too big for a service answer, which the size limit
  // refuses; for an MP3 within its limit, and the frame check refuses what
  // is not an MP3.
  constexpr const char* kTooBig = "Maximum file size exceeded";
  cases.push_back(
      {"search_huge", Operation::search, Misbehaviour::huge_answer, Fault::misbehaviour, true, kTooBig});
  cases.push_back(
      {"look_up_huge", Operation::look_up, Misbehaviour::huge_answer, Fault::misbehaviour, true, kTooBig});
  cases.push_back({"playback_huge", Operation::playback_download, Misbehaviour::huge_answer,
                   Fault::misbehaviour, true, "no MP3 frame in it"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, HostileServiceTest, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmo::testing_support
