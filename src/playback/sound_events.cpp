/*
 * Runs one listener, either directly on the caller's thread or by setting a flag that a detached
 * thread waits on.
 */
#include "playback/sound_events.h"

#include <thread>

#include "support/thread_name.h"

namespace velmo::player {

void SoundEvents::set_listener(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
}

void SoundEvents::start_announcer() {
  std::lock_guard lock(listener_mutex_);
  if (announcer_started_) return;
  // It waits for as long as the process lives and never holds up its end.
  std::thread announcer([this] { announce_when_woken(); });
  name_thread(announcer, "sound-events");
  announcer.detach();
  // Set last: if no thread can start, the constructor throws and a later call tries again.
  announcer_started_ = true;
}

void SoundEvents::announce() {
  std::shared_ptr<const std::function<void()>> listener;
  {
    std::lock_guard lock(listener_mutex_);
    // Sharing ownership keeps the function alive once the lock is released, so the listener may
    // itself call set_listener.
    listener = listener_;
  }
  if (listener) (*listener)();
}

void SoundEvents::announce_soon() {
  {
    std::lock_guard lock(wake_mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

void SoundEvents::announce_when_woken() {
  for (;;) {
    {
      std::unique_lock lock(wake_mutex_);
      wake_.wait(lock, [this] { return pending_; });
      // Cleared before the call: changes told meanwhile bring one more round, however many they
      // are.
      pending_ = false;
    }
    announce();
  }
}

}  // namespace velmo::player
