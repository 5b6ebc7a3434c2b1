// Any body as an address answer: a non-empty address or a std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "service/answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    if (velmo::parse_address_answer(std::string(reinterpret_cast<const char*>(data), size)).empty())
      std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
