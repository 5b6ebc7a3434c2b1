// Any body as a client search answer, in JSON or in single quotes: tracks or
// a std::runtime_error, nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "service/client_search_answer.h"
#include "service/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const velmo::ClientSearchPage page =
        velmo::parse_client_search_answer(std::string(reinterpret_cast<const char*>(data), size));
    // A transient page has nothing to list.
    if (page.transient_empty && !page.tracks.empty()) __builtin_trap();
    // No more than a page.
    if (page.tracks.size() > static_cast<std::size_t>(velmo::kRowsPerPage)) __builtin_trap();
    for (const velmo::Track& track : page.tracks) {
      velmo::row_text(track);
      // An id is the digits to send back.
      if (track.rid.present() && track.rid.text.find_first_not_of("0123456789") != std::string::npos) {
        __builtin_trap();
      }
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
