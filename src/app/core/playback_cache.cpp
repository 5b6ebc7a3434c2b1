#include "app/core/playback_cache.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velmo {

namespace {

// Enough for any number of players one person runs at a time.
constexpr int kMostPlayers = 64;

bool for_want_of_permission(int error) { return error == EACCES || error == EPERM || error == EROFS; }

#ifndef _WIN32
// Locks `folder` for this process: true when it is now ours, false when a
// running player holds it. The descriptor stays open, and the lock with it,
// until the process ends.
bool lock_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder.parent_path());
  const std::filesystem::path lock_file = folder.string() + ".lock";
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + lock_file.string());
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return false;
  throw std::system_error(error, std::generic_category(), "cannot lock " + lock_file.string());
}
#endif

std::filesystem::path claim_under(const std::filesystem::path& usual) {
#ifdef _WIN32
  return usual;
#else
  for (int player = 1; player <= kMostPlayers; ++player) {
    const std::filesystem::path folder =
        player == 1 ? usual : std::filesystem::path(usual.string() + "-" + std::to_string(player));
    if (lock_folder(folder)) return folder;
  }
  throw std::system_error(EBUSY, std::generic_category(),
                          "every cache folder beside " + usual.string() + " is in use");
#endif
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
    if (!for_want_of_permission(failure.code().value())) throw;
    return {claim_under(fallback_root / own_folder_name() / usual.filename()), failure.what()};
  }
}

std::filesystem::path cache_fallback_root() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  return std::filesystem::temp_directory_path();
}

}  // namespace velmo
