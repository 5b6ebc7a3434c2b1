// Runs the tests inside one QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "playback/audio.h"
#include "test_environment.h"

int main(int argc, char** argv) {
  velmo::testing_support::IsolatedEnvironment environment;
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  // A search has the player load the audio libraries on a thread of its own.
  // The player never ends while that thread may be inside the loader (it
  // ends with _Exit), but a test process ends through exit(), and one that
  // ended mid-load failed in a library's start-up code (libgomp's, which
  // SDL_mixer brings). Loaded here, the player's load finds them loaded.
  // Without SDL's own signal handlers, as in the player (app/core/process.cpp):
  // with them installed in this process, the children the signal tests start
  // did not end on SIGINT.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  try {
    velmo::player::load_audio();
  } catch (const std::exception&) {
    // The tests that need sound meet the failure themselves.
  }
  return RUN_ALL_TESTS();
}
