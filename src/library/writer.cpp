/*
 * Queues jobs under one mutex and runs them on a single thread, with one condition variable
 * signalling both new work and finished jobs.
 */
#include "library/writer.h"

#include "support/thread_name.h"

namespace velmo::library {

Writer::Writer(std::unique_ptr<SQLite::Database> db) : db_(std::move(db)) {
  thread_ = std::thread([this] { run(); });
  name_thread(thread_, "bf-library");
}

Writer::~Writer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Writer::post(Job job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++posted_;
  }
  changed_.notify_all();
}

void Writer::flush() {
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock lock(mutex_);
  // Later posts do not prolong the wait: with posted_ at 5 and finished_ at 3, it ends after two
  // more jobs.
  const std::uint64_t until = posted_;
  changed_.wait(lock, [&] { return finished_ >= until; });
}

void Writer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopping, with nothing left to write
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // Runs unlocked, so a job may itself call post(); an exception leaving it would end the
    // process.
    job(db_.get());
    lock.lock();
    ++finished_;
    changed_.notify_all();
  }
  lock.unlock();
  db_.reset();  // closed on the thread that used it
}

}  // namespace velmo::library
