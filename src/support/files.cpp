#include "support/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/unique_fd.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmo {

#ifdef _WIN32
namespace {

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// Every file the player opens at the system level may be renamed or removed
// by another of its threads while open: a download renames its partial file
// into place while the sound reads it, and the process's end removes the
// partial files of transfers still writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor over a handle from CreateFileW; -1 with errno set.
int descriptor_of(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return -1;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

}  // namespace
#endif

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::string narrow_mode(mode);
  const std::wstring wide_mode(narrow_mode.begin(), narrow_mode.end());  // modes are ASCII
  return ::_wfopen(path.c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::FILE* create_new_file(const std::filesystem::path& path) {
#ifdef _WIN32
  // fopen's "x" is not to be trusted here: msvcrt.dll, which mingw-w64
  // links, ignores it and truncates the file. CREATE_NEW holds everywhere.
  const int descriptor = descriptor_of(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                                       _O_WRONLY | _O_BINARY);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::_fdopen(descriptor, "wb");
  if (file == nullptr) ::_close(descriptor);
  return file;
#else
  return open_file(path, "wbx");
#endif
}

bool flush_to_disk(std::FILE* file) {
#ifdef _WIN32
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
#else
  return ::fsync(fileno(file)) == 0;
#endif
}

int open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  // A handle of CreateFileW's is not inherited by child processes.
  return descriptor_of(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr),
                       _O_RDONLY | _O_BINARY);
#else
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

std::ptrdiff_t read_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(handle, buffer, wanted, &got, &at)) return static_cast<std::ptrdiff_t>(got);
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  errno = errno_of(error);
  return -1;
#else
  return ::pread(descriptor, buffer, size, static_cast<off_t>(offset));
#endif
}

int open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
  return descriptor_of(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr),
                       _O_WRONLY | _O_BINARY);
#else
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
#endif
}

bool set_length(int descriptor, std::uint64_t length) {
#ifdef _WIN32
  const errno_t error = ::_chsize_s(descriptor, static_cast<__int64>(length));
  if (error != 0) errno = error;
  return error == 0;
#else
  int result = 0;
  do {
    result = ::ftruncate(descriptor, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

bool write_at(int descriptor, const void* data, std::size_t size, std::uint64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return false;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, wanted, &written, &at)) {
      errno = errno_of(GetLastError());
      return false;
    }
#else
    const ssize_t written = ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
#endif
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(a, error) || !std::filesystem::is_regular_file(b, error))
    return false;
  const std::uintmax_t size = std::filesystem::file_size(a, error);
  if (error || std::filesystem::file_size(b, error) != size || error) return false;
  const UniqueFd first(open_for_reading(a));
  const UniqueFd second(open_for_reading(b));
  bool same = first.get() >= 0 && second.get() >= 0;
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<char> left(kChunk), right(kChunk);
  for (std::uint64_t at = 0; same && at < size;) {
    const std::ptrdiff_t got = read_at(first.get(), left.data(), kChunk, at);
    same = got > 0 && read_at(second.get(), right.data(), static_cast<std::size_t>(got), at) == got &&
           std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) == 0;
    at += static_cast<std::uint64_t>(std::max<std::ptrdiff_t>(got, 0));
  }
  return same;
}

}  // namespace velmo
