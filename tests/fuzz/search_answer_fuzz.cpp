// Any body as a search answer: a page of tracks or a std::runtime_error,
// nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/answers.h"
#include "service/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::vector<velmo::Track> tracks =
        velmo::parse_search_answer(std::string(reinterpret_cast<const char*>(data), size)).tracks;
    // No more than a page.
    if (tracks.size() > static_cast<std::size_t>(velmo::kRowsPerPage)) __builtin_trap();
    for (const velmo::Track& track : tracks) {
      velmo::row_text(track);
      // A number id always has digits to send back.
      if (track.rid.is_number() && track.rid.text.empty()) {
        __builtin_trap();
      }
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
