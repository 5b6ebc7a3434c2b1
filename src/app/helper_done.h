// A helper thread's one message to the GUI thread: "done". On Unix the
// helper writes a byte into a pipe that the GUI thread's event loop watches,
// and touches nothing of Qt: ThreadSanitizer follows a hand-over through a
// pipe, not one through Qt's own cross-thread calls (Qt is not built for
// it). A message sent before the event loop runs waits in the pipe.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace velmo {

class HelperDone {
 public:
  // On the GUI thread. `on_done` runs there, from its event loop, once
  // notify() has been called. Throws std::system_error.
  explicit HelperDone(std::function<void()> on_done);
  ~HelperDone();
  HelperDone(const HelperDone&) = delete;
  HelperDone& operator=(const HelperDone&) = delete;

  void notify();  // from any thread, once

 private:
  std::function<void()> on_done_;
#ifdef _WIN32
  QObject receiver_;
#else
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> watch_;
#endif
};

}  // namespace velmo
