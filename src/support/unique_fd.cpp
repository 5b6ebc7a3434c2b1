#include "support/unique_fd.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmo {

void UniqueFd::reset() noexcept {
  if (fd_ < 0) return;
#ifdef _WIN32
  ::_close(fd_);
#else
  ::close(fd_);  // closed even when it fails (EINTR included): never closed twice
#endif
  fd_ = -1;
}

}  // namespace velmo
