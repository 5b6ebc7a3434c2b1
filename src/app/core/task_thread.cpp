/*
 * Runs queued tasks on one detached thread: run appends under the mutex and wakes serve, which
 * takes the front task and calls it with the mutex released, so a task can itself queue another.
 */
#include "app/core/task_thread.h"

#include <thread>

#include "support/thread_name.h"

namespace velmo {

TaskThread::TaskThread(const char* name) {
  std::thread thread([this] { serve(); });
  name_thread(thread, name);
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
      running_ = false;
      task_ready_.wait(lock, [this] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
      // Set before the mutex is released, so idle cannot see an empty queue and no running task
      // while this one is about to start.
      running_ = true;
    }
    task();
  }
}

}  // namespace velmo
