// Connections kept alive: each thread reuses one easy handle, and with it
// its open connections, for its transfers; one libcurl share holds the DNS
// cache of every transfer of the process. (A connection cache shared by
// threads that transfer at the same time is not supported by libcurl 7.88.)
#pragma once

#include <curl/curl.h>

namespace velmo::net {

// An easy handle for one transfer on this thread, at libcurl's defaults and
// joined to the shared caches: the thread's own handle when it is free, else
// (a transfer started from within another's callback) one of its own. It is
// reset when the transfer ends, so that it keeps no pointer into the
// transfer's buffers. Throws std::runtime_error.
class PooledHandle {
 public:
  PooledHandle();
  ~PooledHandle();
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;

  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
  bool thread_own_;
};

}  // namespace velmo::net
