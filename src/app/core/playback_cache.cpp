#include "app/core/playback_cache.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "support/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velmo {

namespace {

// Enough for any number of players one person runs at a time.
constexpr int kMostPlayers = 64;

bool for_want_of_permission(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

std::filesystem::path lock_file_of(const std::filesystem::path& folder) {
  std::filesystem::path lock_file = folder;
  lock_file += ".lock";
  return lock_file;
}

// Locks `folder` for this process: true when it is now ours, false when a
// running player holds it. The lock file stays open, and the lock with it,
// until the process ends.
#ifdef _WIN32
bool lock_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder.parent_path());
  const std::filesystem::path lock_file = lock_file_of(folder);
  // Shared with no one: another player's open fails while this one runs.
  const HANDLE handle = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return false;
  const std::string what = "cannot lock " + utf8_from_path(lock_file);
  // As errno says it, so that a folder the account may not write is told apart.
  if (error == ERROR_ACCESS_DENIED)
    throw std::system_error(std::make_error_code(std::errc::permission_denied), what);
  if (error == ERROR_WRITE_PROTECT)
    throw std::system_error(std::make_error_code(std::errc::read_only_file_system), what);
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}
#else
bool lock_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder.parent_path());
  const std::filesystem::path lock_file = lock_file_of(folder);
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot create " + utf8_from_path(lock_file));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return false;
  throw std::system_error(error, std::generic_category(), "cannot lock " + utf8_from_path(lock_file));
}
#endif

std::filesystem::path claim_under(const std::filesystem::path& usual) {
  for (int player = 1; player <= kMostPlayers; ++player) {
    std::filesystem::path folder = usual;
    if (player > 1) {
      folder += "-";
      folder += std::to_string(player);
    }
    if (lock_folder(folder)) return folder;
  }
  throw std::system_error(EBUSY, std::generic_category(),
                          "every cache folder beside " + utf8_from_path(usual) + " is in use");
}

// The fallback root may be shared with other accounts (the temporary folder).
std::string own_folder_name() {
#ifdef _WIN32
  return "velmo";
#else
  return "velmo-" + std::to_string(::getuid());
#endif
}

}  // namespace

CacheClaim claim_playback_cache(const std::filesystem::path& usual,
                                const std::filesystem::path& fallback_root) {
  try {
    return {claim_under(usual), std::nullopt};
  } catch (const std::system_error& failure) {
    // filesystem_error too: create_directories fails the same way.
    if (!for_want_of_permission(failure.code())) throw;
    return {claim_under(fallback_root / own_folder_name() / usual.filename()), failure.what()};
  }
}

std::filesystem::path cache_fallback_root() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  return std::filesystem::temp_directory_path();
}

}  // namespace velmo
