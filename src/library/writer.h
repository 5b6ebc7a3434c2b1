// The library's thread, "bf-library": the one owner of the connection that
// writes. Jobs run on it one at a time, in the order they were posted, so
// that the window never waits on the disk.
#pragma once

#include <SQLiteCpp/Database.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmo::library {

class Writer {
 public:
  // The job gets the write connection, or null when the library refuses
  // every change (read-only, refused).
  using Job = std::function<void(SQLite::Database*)>;

  explicit Writer(std::unique_ptr<SQLite::Database> db);
  ~Writer();  // runs every job posted, then ends the thread
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void post(Job job);
  // Returns once every job posted before it has run. On the library's own
  // thread (a job's callback) it returns at once: waiting would never end.
  void flush();

 private:
  void run();

  // Under mutex_: posted by any thread, taken by the library's thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::uint64_t posted_ = 0;
  std::uint64_t finished_ = 0;
  bool stopping_ = false;

  // Only the library's thread touches it once the thread has started.
  std::unique_ptr<SQLite::Database> db_;
  std::thread thread_;
};

}  // namespace velmo::library
