/*
 * Starts a private D-Bus daemon and runs shell commands against it. The constructor returns only
 * once the daemon has printed its address, which run then exports to each command.
 */
#include "session_bus.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "polling.h"

namespace velmo::testing_support {

namespace {
// Returns the folder it makes, so that it exists before the daemon member is started in the
// initialiser list.
std::filesystem::path made(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return folder;
}
}  // namespace

SessionBus::SessionBus(const std::filesystem::path& folder)
    : daemon_("dbus-daemon", {}, made(folder), {"--session", "--nofork", "--print-address=1"}) {
  // The daemon prints its address, then a line's end, once it listens.
  poll_until(
      [this] {
        const std::string out = daemon_.standard_output();
        // Waits for the line's end, so half an address is never taken.
        if (out.find('\n') != std::string::npos) address_ = out.substr(0, out.find('\n'));
        // A daemon that exits early ends the wait at once instead of after 10 seconds.
        return !address_.empty() || daemon_.wait_for_exit({}).has_value();
      },
      std::chrono::seconds(10), std::chrono::milliseconds(10));
  if (address_.empty()) throw std::runtime_error("dbus-daemon did not start: " + daemon_.standard_error());
}

std::string SessionBus::run(const std::string& command_line) const {
  const std::string command = "export DBUS_SESSION_BUS_ADDRESS='" + address_ + "'; " + command_line;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command_line);
  std::string out;
  std::array<char, 4096> buffer;
  while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), read);
  // Waits for the command to end.
  pclose(pipe);
  // Removes one line's end only: "a\n\n" gives "a\n".
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace velmo::testing_support
