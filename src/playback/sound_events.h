// Telling the one listener that the sound's state may have changed.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace velmo::player {

class SoundEvents {
 public:
  // Replaces the listener; an empty function removes it. A call already
  // under way may still finish with the listener it started with.
  void set_listener(std::function<void()> listener);

  // Calls the listener on this thread. The caller holds none of the
  // player's locks, so the listener may call back into the player.
  void announce();

  // For the audio callback, which must not run the listener's code (it holds
  // SDL_mixer's audio lock): an announcer thread calls the listener soon.
  void announce_soon();

  // Starts the announcer thread, once; before the audio callback can call
  // announce_soon. Not at the first listener: that is set as the window is
  // built, and start-up made a thread that nothing needed until the first
  // sound.
  void start_announcer();

 private:
  void announce_when_woken();

  // Guards listener_ and announcer_started_.
  std::mutex listener_mutex_;
  std::shared_ptr<const std::function<void()>> listener_;
  bool announcer_started_ = false;

  // Guards pending_, which announce_soon sets and the announcer clears.
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
};

}  // namespace velmo::player
