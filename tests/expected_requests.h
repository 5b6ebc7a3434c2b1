// The query the address look-up of a track must send, and the requests the
// stand-in saw but the warm-ups.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "standin.h"

namespace velmo::testing_support {

inline std::string look_up_query(std::int64_t rid) {
  return "format=mp3&rid=" + std::to_string(rid) +
         "&response=url&type=convert_url3&br=128kmp3&from=web"
         "&t=1582894271662&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4";
}

// The requests `service` has seen, in their order, but the OPTIONS that keep
// a second connection warm beside a long download.
inline std::vector<standin::RecordedRequest> requests_but_warm_ups(const standin::StandIn& service) {
  std::vector<standin::RecordedRequest> requests = service.requests();
  std::erase_if(requests,
                [](const standin::RecordedRequest& request) { return request.method == "OPTIONS"; });
  return requests;
}

// The requests for the track itself: neither warm-ups nor its lyrics, which
// a save asks for too when none are known, nor the cover a save puts in the
// file.
inline std::vector<standin::RecordedRequest> track_requests(const standin::StandIn& service) {
  std::vector<standin::RecordedRequest> requests = requests_but_warm_ups(service);
  std::erase_if(requests, [](const standin::RecordedRequest& request) {
    return request.path.find("lyric") != std::string::npos || request.path.starts_with("/pic/");
  });
  return requests;
}

}  // namespace velmo::testing_support
