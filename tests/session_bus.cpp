#include "session_bus.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace velmo::testing_support {

namespace {
std::filesystem::path made(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return folder;
}
}  // namespace

SessionBus::SessionBus(const std::filesystem::path& folder)
    : daemon_("dbus-daemon", {}, made(folder), {"--session", "--nofork", "--print-address=1"}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (address_.empty()) {
    const std::string out = daemon_.standard_output();
    if (out.find('\n') != std::string::npos) {
      address_ = out.substr(0, out.find('\n'));
    } else if (std::chrono::steady_clock::now() > deadline || daemon_.wait_for_exit({})) {
      throw std::runtime_error("dbus-daemon did not start: " + daemon_.standard_error());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

std::string SessionBus::run(const std::string& command_line) const {
  const std::string command = "export DBUS_SESSION_BUS_ADDRESS='" + address_ + "'; " + command_line;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command_line);
  std::string out;
  std::array<char, 4096> buffer;
  while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), read);
  pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace velmo::testing_support
