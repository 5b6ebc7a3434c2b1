// One thread sleeps until another tells it that something changed. The
// telling side takes a lock only for a moment and never waits, so the audio
// callback may tell (as it tells the sound-events thread).
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace velmo::player {

class Wakeup {
 public:
  // From any thread: the sleeper wakes, or does not sleep at its next wait.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    changed_.notify_one();
  }

  // Sleeps until woken since the last wait, or until `stop` is requested:
  // false then.
  bool wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [this] { return pending_; })) return false;
    pending_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool pending_ = false;
};

}  // namespace velmo::player
