#include "net/http.h"

#include "net/connections.h"
#include "net/curl_api.h"
#include "support/files.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmo::net {

TransferLimits service_request_limits() {
  TransferLimits limits;
  limits.total_timeout = std::chrono::seconds(20);
  limits.max_body_bytes = 4 * 1024 * 1024;  // a page of 30 tracks is some 30 KiB
  return limits;
}

TransferLimits download_limits() {
  TransferLimits limits;
  limits.low_speed_bytes = 1024;
  limits.low_speed_time = std::chrono::seconds(30);
  return limits;
}

namespace {

// One transfer on the thread's pooled easy handle, with its error text.
class Transfer {
 public:
  Transfer() : api_(curl()) { set(CURLOPT_ERRORBUFFER, error_); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  template <typename Value>
  void set(CURLoption option, Value value) {
    api_.easy_setopt(handle_.get(), option, value);
  }

  void perform(const std::string& what) {
    const CURLcode result = api_.easy_perform(handle_.get());
    if (result == CURLE_OK) return;
    const std::string detail = error_[0] != '\0' ? error_ : api_.easy_strerror(result);
    throw std::runtime_error(what + ": " + detail);
  }

 private:
  const CurlApi& api_;
  PooledHandle handle_;
  char error_[CURL_ERROR_SIZE] = {};
};

// Owns a header list for the length of a transfer.
class HeaderList {
 public:
  explicit HeaderList(const std::vector<Header>& headers) : api_(curl()) {
    for (const auto& [field, value] : headers) {
      curl_slist* extended = api_.slist_append(list_, (field + ": " + value).c_str());
      if (extended == nullptr) throw std::runtime_error("cannot build the request headers");
      list_ = extended;
    }
  }
  ~HeaderList() { api_.slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  curl_slist* get() const { return list_; }

 private:
  const CurlApi& api_;
  curl_slist* list_ = nullptr;
};

void set_common_options(Transfer& transfer, const std::string& url, const TransferLimits& limits) {
  transfer.set(CURLOPT_URL, url.c_str());
  transfer.set(CURLOPT_NOSIGNAL, 1L);  // transfers run on worker threads too
  transfer.set(CURLOPT_PROTOCOLS_STR, "http,https");
  transfer.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  transfer.set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  transfer.set(CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  transfer.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  if (limits.max_body_bytes != 0) {
    transfer.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  }
}

struct BodyBuffer {
  std::string body;
  std::size_t limit;
};

size_t append_to_buffer(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<BodyBuffer*>(user);
  const size_t bytes = size * count;
  // The size limit also holds for answers that announce no length.
  if (buffer->limit != 0 && buffer->body.size() + bytes > buffer->limit) return 0;
  buffer->body.append(data, bytes);
  return bytes;
}

// The temporary file a body goes into, and who watches it grow.
struct FileSink {
  std::FILE* file;
  const std::filesystem::path& path;
  const BodyObserver& observer;
  std::size_t written = 0;
  std::exception_ptr observer_failure;  // rethrown once libcurl has returned
};

size_t append_to_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t bytes = std::fwrite(data, size, count, sink->file) * size;
  sink->written += bytes;
  if (!sink->observer || bytes != size * count) return bytes;
  // The observer reads the file through a descriptor of its own.
  if (std::fflush(sink->file) != 0) return 0;
  try {
    sink->observer(sink->path, sink->written);
  } catch (...) {
    sink->observer_failure = std::current_exception();
    return 0;  // ends the transfer
  }
  return bytes;
}

// A name no other transfer uses, in the folder of `path`, so the final
// rename stays within one file system.
std::filesystem::path temporary_path_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += std::to_string(random());
  name += '-';
  name += std::to_string(++counter);
  name += ".part";
  return path.parent_path() / name;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void finish_file(std::FILE* file, const std::filesystem::path& path, Durability durability) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
#ifndef _WIN32
  if (durability == Durability::keep) ok = ok && ::fsync(fileno(file)) == 0;
#endif
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// A cache file trades places with the copy it replaces, which then goes.
// Renamed over that copy instead, it would be pushed to the disk at once
// (ext4's auto_da_alloc), which holds up a track's first sound for
// milliseconds; a cache file need not reach the disk. Either way `path` always
// names a whole file.
void move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path,
                     Durability durability) {
#ifdef __linux__
  if (durability == Durability::cache &&
      ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return;
  }
#endif
  // No earlier copy, or a file system that cannot exchange.
  std::filesystem::rename(temporary, path);
}

}  // namespace

std::string http_get(const std::string& url, const std::vector<Header>& headers,
                     const TransferLimits& limits) {
  Transfer transfer;
  set_common_options(transfer, url, limits);
  const HeaderList header_list(headers);
  transfer.set(CURLOPT_HTTPHEADER, header_list.get());

  BodyBuffer buffer{{}, limits.max_body_bytes};
  transfer.set(CURLOPT_WRITEFUNCTION, append_to_buffer);
  transfer.set(CURLOPT_WRITEDATA, &buffer);
  transfer.perform("GET " + url);
  return std::move(buffer.body);
}

void fetch_to_file(const std::string& url, const std::filesystem::path& path, const TransferLimits& limits,
                   Durability durability, const BodyObserver& observer) {
  Transfer transfer;
  set_common_options(transfer, url, limits);
  transfer.set(CURLOPT_FOLLOWLOCATION, 1L);
  transfer.set(CURLOPT_MAXREDIRS, 10L);
  transfer.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  transfer.set(CURLOPT_FAILONERROR, 1L);
  // A track is megabytes: reads of 512 KiB instead of libcurl's 16 KiB make
  // far fewer calls into the network and the file system, and the first
  // sound comes sooner.
  transfer.set(CURLOPT_BUFFERSIZE, 512L * 1024);

  const std::filesystem::path temporary = temporary_path_beside(path);
  std::unique_ptr<std::FILE, FileCloser> file(open_file(temporary, "wbx"));
  if (!file) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + temporary.string());
  }
  try {
    FileSink sink{file.get(), temporary, observer, 0, {}};
    transfer.set(CURLOPT_WRITEFUNCTION, append_to_file);
    transfer.set(CURLOPT_WRITEDATA, &sink);
    try {
      transfer.perform("GET " + url);
    } catch (...) {
      if (sink.observer_failure) std::rethrow_exception(sink.observer_failure);
      throw;
    }
    finish_file(file.get(), temporary, durability);
    if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + temporary.string());
    move_into_place(temporary, path, durability);
  } catch (...) {
    file.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

}  // namespace velmo::net
