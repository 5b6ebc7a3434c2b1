/*
 * Copies a source file into a partial file and commits that to its destination as the last step.
 * On Linux the kernel copies first, and a buffered loop takes over if the file systems refuse. The
 * copy is flushed, checked and finished before the commit, and a failure in any of these throws,
 * so the commit is never reached.
 */
#include "net/file_copy.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "net/partial_file.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#ifdef __linux__
#include <stdio.h>
#include <unistd.h>
#endif

namespace velmo::net {

namespace {

[[noreturn]] void cannot_copy(const std::filesystem::path& source, int error) {
  throw std::system_error(error, std::generic_category(), "cannot copy " + utf8_from_path(source));
}

#ifdef __linux__
// The bytes move within the kernel, without a trip through this process.
// False when the file systems cannot do it (then nothing has been copied).
bool copy_in_kernel(int from, std::FILE* to, const std::filesystem::path& source) {
  // The kernel writes to the descriptor, past the FILE's own buffer, so nothing may be waiting in
  // that buffer here.
  const int out = fileno(to);
  bool copied_any = false;
  for (;;) {
    // Null offsets make both descriptors' positions advance, so each call resumes where the last
    // stopped; at most 1 GiB moves per call.
    const ssize_t copied = ::copy_file_range(from, nullptr, out, nullptr, 1 << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) {
      copied_any = true;
      continue;
    }
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
    // The buffered copy reads from offset 0 but writes at the output's current position, so
    // falling back after a partial copy would duplicate bytes.
    if (unsupported && !copied_any) return false;
    cannot_copy(source, errno);
  }
}
#endif

void copy_through_buffer(int from, std::FILE* to, const std::filesystem::path& source) {
  std::vector<char> buffer(512 * 1024);
  for (std::uint64_t offset = 0;;) {
    const std::ptrdiff_t read = read_at(from, buffer.data(), buffer.size(), offset);
    if (read < 0) cannot_copy(source, errno);
    if (read == 0) return;
    if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), to) != static_cast<std::size_t>(read))
      cannot_copy(source, errno);
    offset += static_cast<std::uint64_t>(read);
  }
}

}  // namespace

Placed copy_to_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                    Durability durability, const BodyCheck& check, Placement placement,
                    const Finishing& finishing) {
  const UniqueFd from(open_for_reading(source));
  if (from.get() < 0) cannot_copy(source, errno);
  PartialFile partial(destination);
#ifdef __linux__
  if (!copy_in_kernel(from.get(), partial.file(), source))
    copy_through_buffer(from.get(), partial.file(), source);
#else
  copy_through_buffer(from.get(), partial.file(), source);
#endif
  // Bytes still in the FILE's buffer would be missing for whoever opens the partial file by path.
  if (std::fflush(partial.file()) != 0)
    throw std::runtime_error("cannot write " + utf8_from_path(partial.path()));
  partial.check_in_place();  // the check reads it by its path
  if (check) check(partial.path());
  if (finishing.finish) finishing.finish(partial.path());
  if (placement == Placement::beside_others)
    return partial.commit_beside_others(durability, finishing.same_track);
  partial.commit(durability);
  return {destination, false};
}

}  // namespace velmo::net
