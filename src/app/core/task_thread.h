// A thread of its own that runs tasks one after another, in the order they
// were given: made once and kept, so that no task starts by making a thread.
// Making a thread waits for any library that another thread is loading at
// that moment (SDL_mixer, say, while the output opens), which could hold a
// request back by tens of milliseconds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace velmo {

class TaskThread {
 public:
  // Starts the thread under `name`. Never destroyed: the process may end
  // while a task runs, and the thread is abandoned with it.
  explicit TaskThread(const char* name);
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // From any thread. `task` must not throw.
  void run(std::function<void()> task);

  // Whether every task given so far has ended.
  bool idle();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable task_ready_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool running_ = false;                     // a task runs; guarded by mutex_
};

// Task threads of one kind: a task goes to an idle one, else to a new one
// beside the busy ones, up to `at_most`; past that it queues behind the
// first. A request that stalls then holds up no later one. Used from one
// thread only (the GUI thread); never destroyed, as a TaskThread is not.
class TaskThreads {
 public:
  TaskThreads(const char* name, std::size_t at_most) : name_(name), at_most_(at_most) {}

  void run(std::function<void()> task);

 private:
  const char* name_;
  std::size_t at_most_;
  std::deque<TaskThread> threads_;
};

}  // namespace velmo
