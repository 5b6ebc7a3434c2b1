// Every test process runs with a home folder of its own, Qt's offscreen
// platform, a silent (or disk) audio driver and no session bus, whoever
// starts it: nothing reaches the real home folder, a display, a sound card or
// the desktop's bus.
#pragma once

namespace velmo::testing_support {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment();   // sets HOME, XDG_*, QT_QPA_PLATFORM, SDL_*, DBUS_SESSION_BUS_ADDRESS
  ~IsolatedEnvironment();  // removes the home folder
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;
};

}  // namespace velmo::testing_support
