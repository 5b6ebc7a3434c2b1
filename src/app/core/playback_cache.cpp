#include "app/core/playback_cache.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "support/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
// running player holds it. What is locked stays open, and the lock with it,
// until the process ends.
#ifdef _WIN32
bool lock_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path lock_file = lock_file_of(folder);
  // Shared with no one: another player's open fails, and a cleaner's
  // deletion, while this one runs.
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
// Whether `fd` is still the file `path` names: not removed or replaced since
// it was opened.
bool still_named(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

enum class Lock { held, taken, refused };

// An flock on `path`, opened with `flags`: held (the descriptor stays open),
// taken by another open file, or refused by the file system.
Lock lock_path(const std::filesystem::path& path, int flags) {
  // A file removed or replaced between the open and the lock would lock
  // nothing that anyone else opens: then again with what the path names now.
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
      throw std::system_error(errno, std::generic_category(), "cannot open " + utf8_from_path(path));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Lock::taken;
      // NFS locks only what is open for writing, which a folder never is.
      if (error == EBADF || error == ENOLCK) return Lock::refused;
      throw std::system_error(error, std::generic_category(), "cannot lock " + utf8_from_path(path));
    }
    if (still_named(fd, path)) return Lock::held;
    ::close(fd);
  }
}

// The lock is on the folder itself, so that nothing but the folder's own
// removal, which its files prevent, takes it away: a lock file could be
// deleted by a cache cleaner while the player runs, and the next player
// would then claim and empty the same folder. Where folders cannot be locked,
// a lock file beside the folder does it.
bool lock_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // A folder that cannot be written is no cache, however well it locks.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + utf8_from_path(folder));
  // The folder itself first; refused, the lock file beside it.
  const std::pair<std::filesystem::path, int> ways[] = {{folder, O_RDONLY | O_DIRECTORY},
                                                        {lock_file_of(folder), O_RDWR | O_CREAT}};
  for (const auto& [path, flags] : ways) {
    switch (lock_path(path, flags)) {
      case Lock::held:
        return true;
      case Lock::taken:
        return false;
      case Lock::refused:
        break;
    }
  }
  throw std::system_error(ENOLCK, std::generic_category(), "cannot lock " + utf8_from_path(folder));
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

void empty_playback_cache(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
}

std::future<CacheClaim> claim_and_empty_playback_cache(std::filesystem::path usual,
                                                       std::filesystem::path fallback_root) {
  return std::async(std::launch::async, [usual = std::move(usual), fallback_root = std::move(fallback_root)] {
    CacheClaim claim = claim_playback_cache(usual, fallback_root);
    empty_playback_cache(claim.folder);
    return claim;
  });
}

std::filesystem::path cache_fallback_root() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  return std::filesystem::temp_directory_path();
}

}  // namespace velmo
