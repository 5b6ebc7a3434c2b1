/*
 * Runs blocking HTTP transfers through libcurl, either into memory under a size cap or into a file
 * that takes its final name only once it is complete. http_get and fetch_to_file each create a
 * Transfer, configure it with set_common_options, attach a write callback and call perform, which
 * turns a libcurl failure into an exception. Each call has a handle of its own, so no option
 * carries over to the next. Only the counter and the random generator behind the temporary names
 * outlive a call.
 */
#include "service/http.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo {

TransferLimits service_request_limits() {
  TransferLimits limits;
  limits.total_timeout = std::chrono::seconds(20);
  limits.max_body_bytes = 4 * 1024 * 1024;  // a page of 30 tracks is some 30 KiB
  return limits;
}

// Ends a stalled download by its speed: staying below 1024 bytes a second for 30 seconds makes
// libcurl give up.
TransferLimits download_limits() {
  TransferLimits limits;
  limits.low_speed_bytes = 1024;
  limits.low_speed_time = std::chrono::seconds(30);
  return limits;
}

namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// libcurl holds a pointer to `error` once set_common_options has run, so a Transfer must stay at
// its address until its request is over.
struct Transfer {
  EasyHandle handle{curl_easy_init(), &curl_easy_cleanup};
  char error[CURL_ERROR_SIZE] = {};
};

void set_common_options(Transfer& transfer, const std::string& url, const TransferLimits& limits) {
  CURL* handle = transfer.handle.get();
  if (handle == nullptr) throw std::runtime_error("cannot create an HTTP transfer");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer.error);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // transfers run on worker threads too
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // curl_easy_setopt is variadic and reads a long here, hence the casts of the chrono counts.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  // 0 means no cap, here and in append_to_buffer.
  if (limits.max_body_bytes != 0) {
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  }
}

void perform(Transfer& transfer, const std::string& what) {
  const CURLcode result = curl_easy_perform(transfer.handle.get());
  if (result == CURLE_OK) return;
  // libcurl may leave the buffer empty, and the general text for the result code then fills in.
  const std::string detail = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(result);
  throw std::runtime_error(what + ": " + detail);
}

struct BodyBuffer {
  std::string body;
  std::size_t limit;
};

// Returning fewer bytes than were handed over makes libcurl end the transfer with a write error.
// With a limit of 4194304, a body of 4190000 bytes and a piece of 16384 would make 4206384, so 0
// is returned and http_get throws.
size_t append_to_buffer(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<BodyBuffer*>(user);
  const size_t bytes = size * count;
  // The size limit also holds for answers that announce no length.
  if (buffer->limit != 0 && buffer->body.size() + bytes > buffer->limit) return 0;
  buffer->body.append(data, bytes);
  return bytes;
}

// fwrite counts items, so the product is in bytes; a short write, as on a full disk, thus ends the
// transfer.
size_t append_to_file(char* data, size_t size, size_t count, void* user) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// A name no other transfer uses, in the folder of `path`, so the final
// rename stays within one file system.
std::filesystem::path temporary_path_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  // "song.mp3" may become ".song.mp3.81234-1.part": the counter tells transfers of this process
  // apart, the random number those of different processes.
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

// fflush hands the buffered bytes to the system and fsync waits for the disk, so the later rename
// does not expose a file whose data is still unwritten.
void finish_file(std::FILE* file, const std::filesystem::path& path) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
#ifndef _WIN32
  ok = ok && ::fsync(fileno(file)) == 0;
#endif
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// An HTTP error status does not throw: its body is returned like any other.
std::string http_get(const std::string& url, const std::vector<Header>& headers,
                     const TransferLimits& limits) {
  Transfer transfer;
  set_common_options(transfer, url, limits);

  HeaderList header_list(nullptr, &curl_slist_free_all);
  for (const auto& [field, value] : headers) {
    curl_slist* extended = curl_slist_append(header_list.get(), (field + ": " + value).c_str());
    if (extended == nullptr) throw std::runtime_error("cannot build the request headers");
    // The append returns the head of the same list, so ownership is released first; reset alone
    // would free the list it is about to keep.
    header_list.release();
    header_list.reset(extended);
  }
  curl_easy_setopt(transfer.handle.get(), CURLOPT_HTTPHEADER, header_list.get());

  BodyBuffer buffer{{}, limits.max_body_bytes};
  curl_easy_setopt(transfer.handle.get(), CURLOPT_WRITEFUNCTION, append_to_buffer);
  curl_easy_setopt(transfer.handle.get(), CURLOPT_WRITEDATA, &buffer);
  perform(transfer, "GET " + url);
  return std::move(buffer.body);
}

void fetch_to_file(const std::string& url, const std::filesystem::path& path,
                   const TransferLimits& limits) {
  Transfer transfer;
  set_common_options(transfer, url, limits);
  CURL* handle = transfer.handle.get();
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A status of 400 or above fails the transfer, so an error page is not saved as the file.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);

  const std::filesystem::path temporary = temporary_path_beside(path);
  // The "x" makes fopen fail when the name already exists instead of overwriting that file.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.string().c_str(), "wbx"));
  if (!file) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + temporary.string());
  }
  try {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_to_file);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file.get());
    perform(transfer, "GET " + url);
    finish_file(file.get(), temporary);
    // Closed by hand because FileCloser drops the result of fclose, which can still report a
    // failed write.
    if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + temporary.string());
    std::filesystem::rename(temporary, path);
  } catch (...) {
    // Closed before the removal, as Windows does not delete a file open this way; after the
    // release above this does nothing.
    file.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

}  // namespace velmo
