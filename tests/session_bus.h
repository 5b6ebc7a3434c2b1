// A session bus of the test's own, as dbus-run-session starts one, and the
// command-line clients that talk to the player over it.
#pragma once

#include <filesystem>
#include <string>

#include "child_process.h"

namespace velmo::testing_support {

class SessionBus {
 public:
  // The daemon's output goes into `folder`, which is made if missing.
  explicit SessionBus(const std::filesystem::path& folder);

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Runs a shell command line with this bus as the session bus; returns its
  // standard output without the last line's end.
  std::string run(const std::string& command_line) const;

 private:
  ChildProcess daemon_;
  std::string address_;
};

}  // namespace velmo::testing_support
