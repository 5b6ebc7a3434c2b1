// The query the address look-up of a track must send.
#pragma once

#include <cstdint>
#include <string>

namespace velmo::testing_support {

inline std::string look_up_query(std::int64_t rid) {
  return "format=mp3&rid=" + std::to_string(rid) +
         "&response=url&type=convert_url3&br=128kmp3&from=web"
         "&t=1582894271662&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4";
}

}  // namespace velmo::testing_support
