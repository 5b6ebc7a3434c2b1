#include "net/connections.h"

#include <mutex>
#include <stdexcept>

#include "net/curl_api.h"

namespace velmo::net {

namespace {

// The share and one mutex for each kind of data libcurl locks in it.
class SharedCaches {
 public:
  explicit SharedCaches(const CurlApi& api) : share_(api.share_init()) {
    if (share_ == nullptr) throw std::runtime_error("cannot create the shared connection cache");
    api.share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    api.share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    api.share_setopt(share_, CURLSHOPT_USERDATA, this);
    // Only the DNS cache: libcurl (7.88) does not support a connection cache
    // shared by threads that transfer at the same time, and a worker's
    // download runs beside the window's requests. Each thread's own handle
    // keeps its connections alive instead.
    api.share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* caches) {
    static_cast<SharedCaches*>(caches)->locks_[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* caches) {
    static_cast<SharedCaches*>(caches)->locks_[data].unlock();
  }

  CURLSH* share_;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

CURLSH* shared_caches() {
  // Never destroyed: detached workers may still hold connections from it
  // while the process ends.
  static SharedCaches* caches = new SharedCaches(curl());
  return caches->get();
}

CURL* new_handle() {
  const CurlApi& api = curl();
  CURL* handle = api.easy_init();
  if (handle == nullptr) throw std::runtime_error("cannot create an HTTP transfer");
  // Kept by curl_easy_reset.
  api.easy_setopt(handle, CURLOPT_SHARE, shared_caches());
  return handle;
}

// The handle a thread reuses, made with its first transfer and cleaned up
// when the thread ends; its connections stay in the share.
struct ThreadHandle {
  CURL* handle = nullptr;
  bool busy = false;
  ~ThreadHandle() {
    if (handle != nullptr) curl().easy_cleanup(handle);
  }
};

thread_local ThreadHandle thread_handle;

}  // namespace

PooledHandle::PooledHandle() : handle_(nullptr), thread_own_(!thread_handle.busy) {
  if (!thread_own_) {
    handle_ = new_handle();
    return;
  }
  if (thread_handle.handle == nullptr) thread_handle.handle = new_handle();
  handle_ = thread_handle.handle;
  thread_handle.busy = true;
}

PooledHandle::~PooledHandle() {
  const CurlApi& api = curl();
  if (!thread_own_) {
    api.easy_cleanup(handle_);
    return;
  }
  api.easy_reset(handle_);
  thread_handle.busy = false;
}

}  // namespace velmo::net
