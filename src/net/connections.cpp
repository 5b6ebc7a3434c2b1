#include "net/connections.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "net/curl_api.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace velmo::net {

namespace {

// Idle handles beyond these are cleaned up, the one used longest ago first:
// each holds a few sockets open.
constexpr std::size_t kMostIdleHandles = 4;
// An easy handle keeps up to five connections (CURLOPT_MAXCONNECTS).
constexpr std::size_t kOriginsRemembered = 5;
// How long a transfer waits for a warm-up to its origin: about what TCP and
// TLS take on a slow line. A warm-up that takes longer is left to itself,
// and the transfer connects on its own.
constexpr std::chrono::milliseconds kWarmUpWait{1000};

// The share and one mutex for each kind of data libcurl locks in it.
class SharedCaches {
 public:
  explicit SharedCaches(const CurlApi& api) : share_(api.share_init()) {
    if (share_ == nullptr) throw std::runtime_error("cannot create the shared DNS cache");
    api.share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    api.share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    api.share_setopt(share_, CURLSHOPT_USERDATA, this);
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
  // Never destroyed: detached workers may still resolve through it while the
  // process ends.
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

struct IdleHandle {
  CURL* handle;
  std::vector<std::string> origins;
  curl_socket_t last_socket;  // of its last transfer, if that left it open
};

// Whether an idle handle has talked to `origin`, as a predicate.
auto talked_to(const std::string& origin) {
  return [&origin](const IdleHandle& idle) {
    return std::find(idle.origins.begin(), idle.origins.end(), origin) != idle.origins.end();
  };
}

// Whether bytes wait on `sock`, which no transfer reads now.
bool bytes_waiting(curl_socket_t sock) {
  if (sock == CURL_SOCKET_BAD) return false;
  pollfd waiting{sock, POLLIN, 0};
#ifdef _WIN32
  return ::WSAPoll(&waiting, 1, 0) > 0;
#else
  return ::poll(&waiting, 1, 0) > 0;
#endif
}

// The idle handles, the one given back last at the back. Never destroyed:
// detached workers may give theirs back while the process ends.
class HandlePool {
 public:
  // A handle that has talked to `origin`, the latest such; null for none.
  IdleHandle take(const std::string& origin) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(idle_.rbegin(), idle_.rend(), talked_to(origin));
    if (found == idle_.rend()) return {nullptr, {}, CURL_SOCKET_BAD};
    IdleHandle taken = std::move(*found);
    idle_.erase(std::next(found).base());
    return taken;
  }

  // Whether a handle's last transfer went to `origin` and left its
  // connection open and quiet.
  bool holds_open(const std::string& origin) {
    std::lock_guard lock(mutex_);
    return std::any_of(idle_.begin(), idle_.end(), [&origin](const IdleHandle& idle) {
      return !idle.origins.empty() && idle.origins.back() == origin && idle.last_socket != CURL_SOCKET_BAD &&
             !bytes_waiting(idle.last_socket);
    });
  }

  void give_back(IdleHandle idle) {
    CURL* surplus = nullptr;
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(idle));
      if (idle_.size() > kMostIdleHandles) {
        surplus = idle_.front().handle;
        idle_.erase(idle_.begin());
      }
    }
    if (surplus != nullptr) curl().easy_cleanup(surplus);  // closes its connections: no lock
  }

 private:
  std::mutex mutex_;
  std::vector<IdleHandle> idle_;
};

HandlePool& pool() {
  static HandlePool* instance = new HandlePool;
  return *instance;
}

// The origins a warm-up is under way to. Never destroyed, as the pool.
class WarmUps {
 public:
  bool claim(const std::string& origin) {
    std::lock_guard lock(mutex_);
    return under_way_.insert(origin).second;
  }

  void release(const std::string& origin) {
    {
      std::lock_guard lock(mutex_);
      under_way_.erase(origin);
    }
    ended_.notify_all();
  }

  void wait_for(const std::string& origin) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, kWarmUpWait, [&] { return !under_way_.contains(origin); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::set<std::string> under_way_;
};

WarmUps& warm_ups() {
  static WarmUps* instance = new WarmUps;
  return *instance;
}

}  // namespace

std::string origin_of(const std::string& url) {
  const CurlApi& api = curl();
  const std::unique_ptr<CURLU, decltype(api.url_cleanup)> parsed(api.url(), api.url_cleanup);
  if (parsed == nullptr || api.url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                       CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return url;
  }
  const auto part = [&](CURLUPart which, unsigned int flags) {
    char* text = nullptr;
    if (api.url_get(parsed.get(), which, &text, flags) != CURLUE_OK) return std::string();
    std::string value(text);
    api.free(text);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
  };
  return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
         part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

bool idles_for(const std::string& url) { return pool().holds_open(origin_of(url)); }

WarmUpClaim::WarmUpClaim(const std::string& url)
    : origin_(origin_of(url)), held_(warm_ups().claim(origin_)) {}

WarmUpClaim::~WarmUpClaim() {
  if (held_) warm_ups().release(origin_);
}

PooledHandle::PooledHandle(const std::string& url, bool leave_idle_ones, bool for_warm_up)
    : leave_idle_ones_(leave_idle_ones) {
  const std::string origin = origin_of(url);
  if (!leave_idle_ones_ && !for_warm_up) warm_ups().wait_for(origin);
  IdleHandle idle = leave_idle_ones_ ? IdleHandle{nullptr, {}, CURL_SOCKET_BAD} : pool().take(origin);
  if (idle.handle != nullptr && bytes_waiting(idle.last_socket)) {
    curl().easy_cleanup(idle.handle);  // closes the spoilt connection with the others
    idle = {nullptr, {}, CURL_SOCKET_BAD};
  }
  handle_ = idle.handle != nullptr ? idle.handle : new_handle();
  origins_ = std::move(idle.origins);
  // This transfer's origin becomes the latest; the oldest is forgotten.
  std::erase(origins_, origin);
  origins_.push_back(origin);
  if (origins_.size() > kOriginsRemembered) origins_.erase(origins_.begin());
}

PooledHandle::~PooledHandle() {
  const CurlApi& api = curl();
  curl_socket_t last_socket = CURL_SOCKET_BAD;
  if (api.easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &last_socket) != CURLE_OK)
    last_socket = CURL_SOCKET_BAD;
  if (leave_idle_ones_) {
    // Nor does it leave one: an idle handle of its own would stand in for
    // the warm connection a download makes beside itself, and may be
    // dropped by the server before anyone takes it.
    api.easy_cleanup(handle_);
    return;
  }
  api.easy_reset(handle_);
  pool().give_back({handle_, std::move(origins_), last_socket});
}

}  // namespace velmo::net
