// Waiting for a condition where no event loop needs to run: a child
// process, a server thread, a benchmark's worker. Qt tests wait with
// QTest::qWaitFor instead, which runs the event loop while it polls.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velmo::testing_support {

// Asks `done` every `interval` until it holds; false when `timeout` passed
// first. It is asked once more at the end, so a zero timeout asks once.
inline bool poll_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10),
                       std::chrono::microseconds interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace velmo::testing_support
