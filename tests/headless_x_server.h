// A headless X server for tests that need a real window system, and the one
// thing a window manager does that they need: asking a window to close.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "child_process.h"

namespace velmo::testing_support {

class HeadlessXServer {
 public:
  // Starts Xvfb on the first free display, its output in `folder`, and
  // returns once it accepts clients. Throws std::runtime_error.
  explicit HeadlessXServer(const std::filesystem::path& folder);

  std::string display() const { return display_; }  // ":<number>"

  // Has a Qt program started with `environment` show its windows here.
  void take_windows_of(std::map<std::string, std::string>& environment) const;

  // Sends the window WM_DELETE_WINDOW, as a window manager does when the
  // user clicks its close button.
  void ask_to_close(unsigned long window) const;

 private:
  ChildProcess server_;
  std::string display_;
};

}  // namespace velmo::testing_support
