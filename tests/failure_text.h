// What a call that should fail says: its std::runtime_error's text.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace velmo::testing_support {

// The text of the std::runtime_error `call` throws; "(no failure)" when it
// returns.
inline std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "(no failure)";
}

}  // namespace velmo::testing_support
