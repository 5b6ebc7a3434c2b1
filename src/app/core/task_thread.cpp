/*
 * Runs queued tasks on detached threads that never leave their loop. run() appends under the mutex
 * and wakes serve(), which takes the front task and runs it with the mutex released, so others can
 * queue meanwhile. TaskThreads spreads tasks over several such threads.
 */
#include "app/core/task_thread.h"

#include <thread>

#include "support/thread_name.h"

namespace velmo {

TaskThread::TaskThread(const char* name) {
  // Named by itself before its first task, which may be given at once.
  std::thread thread([this, name] {
    name_thread(this_thread_handle(), name);
    serve();
  });
  // A std::thread destroyed while still joinable would terminate the process.
  thread.detach();
}

void TaskThread::run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  task_ready_.notify_one();
}

bool TaskThread::idle() {
  std::lock_guard lock(mutex_);
  return tasks_.empty() && !running_;
}

void TaskThread::serve() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The previous task object is already destroyed here, so idle() turns true only once its
      // captures are gone too.
      running_ = false;
      task_ready_.wait(lock, [this] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
      running_ = true;
    }
    task();
  }
}

void TaskThreads::run(std::function<void()> task) {
  for (TaskThread& thread : threads_) {
    if (thread.idle()) return thread.run(std::move(task));
  }
  // A deque grows at its end without moving its elements, which each thread's `this` relies on.
  if (threads_.size() < at_most_) return threads_.emplace_back(name_).run(std::move(task));
  threads_.front().run(std::move(task));
}

}  // namespace velmo
