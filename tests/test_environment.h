// Every test process runs with a home folder of its own, Qt's offscreen
// platform and a silent (or disk) audio driver, whoever starts it: nothing
// reaches the real home folder, a display or a sound card.
#pragma once

namespace velmo::testing_support {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment();   // sets HOME, XDG_*, QT_QPA_PLATFORM, SDL_*
  ~IsolatedEnvironment();  // removes the home folder
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;
};

}  // namespace velmo::testing_support
