// Waiting, without an event loop, for something a child process or another
// thread brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velmo::testing_support {

// Polls `done` every 20 ms; false when `timeout` passed first.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace velmo::testing_support
