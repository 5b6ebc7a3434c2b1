// Connections kept alive across threads. An idle easy handle keeps its open
// connections; up to four idle handles wait in one pool. A transfer borrows
// the one that talked last to its scheme, host and port (or a new one), on
// whatever thread it runs, and gives it back when it ends, so that the
// search, the look-up, the MP3 download and the save reuse each other's
// connections. A transfer asked to leave the idle ones alone (TransferLimits
// in http.h) takes a new handle and closes it at
// its end. A handle is used by one thread at a time; the connections
// themselves are never in a libcurl share (docs/performance.md tells why):
// only the DNS cache is, in one share for every handle.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace velmo::net {

// An easy handle for one transfer to `url`, at libcurl's defaults and joined
// to the shared DNS cache: an idle one that has lately talked to the same
// scheme, host and port when there is one, else a new one. An idle one
// whose last connection holds bytes nobody asked for (an answer that
// carried more than it announced, or the server's close) is not used
// again: those bytes would be read as the next answer. It is reset and
// given back when the transfer ends, so that it keeps no pointer into the
// transfer's buffers. Throws std::runtime_error.
// With `leave_idle_ones`, a new handle always, cleaned up at the end rather
// than given back (TransferLimits::no_idle_connections). Otherwise, while a
// warm-up to the same origin is under way (WarmUpClaim), it first waits a
// short while for that one to end, and so takes the connection it made
// rather than making another; the warm-up's own handle (`for_warm_up`)
// does not wait.
class PooledHandle {
 public:
  explicit PooledHandle(const std::string& url, bool leave_idle_ones = false, bool for_warm_up = false);
  ~PooledHandle();
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;

  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
  bool leave_idle_ones_;
  std::vector<std::string> origins_;  // those it has talked to, the latest last
};

// Whether an idle handle keeps an open connection to `url`'s scheme, host
// and port, as far as can be told without using it: its last transfer went
// there and left the connection open, and the server has neither closed it
// nor sent anything on it since.
bool idles_for(const std::string& url);

// A warm-up of `url`'s origin, announced from the moment it is made until it
// is destroyed, when the warm connection is back among the idle ones (or the
// warm-up has failed). `held()` is false when another warm-up to that origin
// is already under way: this one then has nothing to do.
class WarmUpClaim {
 public:
  explicit WarmUpClaim(const std::string& url);
  ~WarmUpClaim();
  WarmUpClaim(const WarmUpClaim&) = delete;
  WarmUpClaim& operator=(const WarmUpClaim&) = delete;

  bool held() const { return held_; }

 private:
  std::string origin_;
  bool held_;
};

// "scheme://host:port" of a URL as the pool compares them, as libcurl reads
// the URL: lower case, without user information, the scheme's default port
// written out. A URL libcurl cannot read is its own origin.
std::string origin_of(const std::string& url);

}  // namespace velmo::net
