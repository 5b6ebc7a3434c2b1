// Any body as a search answer: tracks or a std::runtime_error, nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "service/answers.h"
#include "service/result_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const velmo::Track& track :
         velmo::parse_search_answer(std::string(reinterpret_cast<const char*>(data), size))) {
      velmo::row_text(track);
      velmo::member_text(track.rid);
      try {
        velmo::rid_text(track.rid);
      } catch (const std::runtime_error&) {
      }
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
