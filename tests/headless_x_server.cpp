#include "headless_x_server.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "polling.h"

namespace velmo::testing_support {

HeadlessXServer::HeadlessXServer(const std::filesystem::path& folder)
    : server_("/usr/bin/Xvfb", {}, folder,
              {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"}) {
  // Xvfb writes the display's number and a newline once it is ready.
  const auto printed = [this] { return server_.standard_output().find('\n') != std::string::npos; };
  poll_until([this, printed] { return printed() || server_.wait_for_exit({}).has_value(); },
             std::chrono::seconds(10));
  if (!printed()) throw std::runtime_error("Xvfb did not start: " + server_.standard_error());
  const std::string out = server_.standard_output();
  display_ = ":" + out.substr(0, out.find('\n'));
}

void HeadlessXServer::ask_to_close(unsigned long window) const {
  Display* connection = XOpenDisplay(display_.c_str());
  if (connection == nullptr) throw std::runtime_error("cannot connect to " + display_);
  XEvent request;
  std::memset(&request, 0, sizeof request);
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection, window, False, NoEventMask, &request);
  XCloseDisplay(connection);  // flushes the request
}

void HeadlessXServer::take_windows_of(std::map<std::string, std::string>& environment) const {
  environment["QT_QPA_PLATFORM"] = "xcb";
  environment["DISPLAY"] = display_;
#ifdef VELMO_SANITIZED
  // libxkbcommon-x11 strndup()s key names that end without a NUL, reading no
  // further than their length as strndup may; strict string checks count
  // the whole length as read.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  environment["ASAN_OPTIONS"] = std::string(asan_options ? asan_options : "") + ":strict_string_checks=0";
#endif
}

}  // namespace velmo::testing_support
