// Connections kept alive and shared by every transfer of the process. One
// libcurl share holds the connection cache and the DNS cache, so that the
// search, the look-up, the MP3 download and the save reuse each other's
// connections to a host instead of opening new ones; each thread reuses one
// easy handle for its transfers.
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
