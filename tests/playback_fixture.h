// Playing real tracks from the stand-in service, and hearing them.
#pragma once

#include <QTest>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "playback/track_file_name.h"
#include "player_fixture.h"
#include "player_lines.h"
#include "tone_detector.h"

namespace velmo::testing_support {

using namespace std::chrono_literals;

// The tests take entry `row` to be the row of that index after the search for 周杰伦.
inline const auto& catalogue() { return standin::default_catalogue(); }

inline std::vector<standin::RecordedRequest> mp3_requests(const standin::StandIn& service) {
  std::vector<standin::RecordedRequest> found;
  for (const auto& request : service.requests()) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (request.path.rfind("/mp3/", 0) == 0) found.push_back(request);
  }
  return found;
}

class PlaybackTest : public PlayerTest {
 protected:
  PlaybackTest() { search("周杰伦"); }

  std::filesystem::path cache_file(int row) const {
    return state.folders.playback_cache /
           player::track_file_name(catalogue()[row].name, catalogue()[row].artist);
  }
  // The tone of a row of the result list as it stands.
  int tone_of(int row) const {
    for (const auto& track : catalogue()) {
      if (state.results->kuwo_rid(row).text == std::to_string(track.rid)) return tone_frequency(track);
    }
    return -1;
  }
  bool hears(int row, std::chrono::milliseconds timeout = 5s) {
    const int tone = tone_of(row);
    return wait_until([tone] { return heard_now() == tone; }, timeout);
  }
  void play_and_hear(int row) {
    double_click_row(row);
    ASSERT_TRUE(hears(row)) << "heard " << heard_now();
  }
  // Waits until the MP3 of row `row` has been asked for, of `from` or the service.
  bool mp3_requested(int row, const standin::StandIn* from = nullptr) {
    const standin::StandIn& server = from != nullptr ? *from : service;
    const std::string path = "/mp3/" + std::to_string(catalogue()[row].rid) + ".mp3";
    return wait_until([&server, path] {
      for (const auto& request : mp3_requests(server)) {
        if (request.path == path) return true;
      }
      return false;
    });
  }
  void delay_mp3(int row, std::chrono::milliseconds delay) {
    service.set_mp3_delay(catalogue()[row].rid, delay);
  }
};

}  // namespace velmo::testing_support
