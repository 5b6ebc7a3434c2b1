#include "net/partial_file.h"

#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/files.h"
#include "support/paths.h"

#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <stdio.h>
#endif

namespace velmo::net {

namespace {

constexpr std::string_view kPrefix = ".velmo-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kRandomDigits = 16;

// The partial files of transfers under way. Any thread adds and removes its
// own under unfinished_mutex; the process's end removes what is left.
std::mutex unfinished_mutex;
std::set<std::filesystem::path> unfinished;

std::filesystem::path random_path_beside(const std::filesystem::path& destination) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kPrefix);
  std::uint64_t bits = random();
  for (std::size_t i = 0; i < kRandomDigits; ++i, bits >>= 4) name += kHex[bits & 0xF];
  name += kSuffix;
  return destination.parent_path() / name;
}

// A cache file trades places with the copy it replaces, which then goes.
// Renamed over that copy instead, it would be pushed to the disk at once
// (ext4's auto_da_alloc), which holds up a track's first sound for
// milliseconds; a cache file need not reach the disk. Either way the
// destination always names a whole file.
void move_into_place(const std::filesystem::path& partial, const std::filesystem::path& destination,
                     [[maybe_unused]] Durability durability) {
#ifdef __linux__
  if (durability == Durability::cache &&
      ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(partial, error))) {
      // A folder stood where the file belongs: give it its place back.
      ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE);
      throw std::runtime_error(utf8_from_path(destination) + " is a folder");
    }
    std::filesystem::remove(partial, error);
    return;
  }
#endif
  // No earlier copy, or a file system that cannot exchange. A rename onto a
  // folder fails by itself.
  std::filesystem::rename(partial, destination);
}

}  // namespace

PartialFile::PartialFile(const std::filesystem::path& destination) : destination_(destination) {
  // A clash with another transfer's name is all but impossible; creating
  // only a new file makes sure it is harmless.
  for (int attempt = 0; attempt < 3 && file_ == nullptr; ++attempt) {
    path_ = random_path_beside(destination);
    file_ = create_new_file(path_);
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot create " + utf8_from_path(path_));
#ifndef _WIN32
  // Tells another player's start-up that this file is being written. A new
  // file is locked by nobody else.
  ::flock(fileno(file_), LOCK_EX | LOCK_NB);
#endif
  std::lock_guard lock(unfinished_mutex);
  unfinished.insert(path_);
}

PartialFile::~PartialFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::lock_guard lock(unfinished_mutex);
  unfinished.erase(path_);
}

void PartialFile::commit(Durability durability) {
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (durability == Durability::keep) ok = ok && flush_to_disk(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) throw std::runtime_error("cannot write " + utf8_from_path(path_));
  move_into_place(path_, destination_, durability);
  committed_ = true;
}

bool is_partial_file_name(std::string_view file_name) {
  if (file_name.size() != kPrefix.size() + kRandomDigits + kSuffix.size()) return false;
  if (!file_name.starts_with(kPrefix) || !file_name.ends_with(kSuffix)) return false;
  const std::string_view digits = file_name.substr(kPrefix.size(), kRandomDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

namespace {

// Whether a running transfer, in this process or another, holds `file`.
bool being_written(const std::filesystem::path& file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
#endif
}

}  // namespace

void remove_leftover_partial_files(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (is_partial_file_name(entry.path().filename().string()) && entry.is_regular_file(error) &&
        !being_written(entry.path())) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

void remove_unfinished_partial_files() {
  std::lock_guard lock(unfinished_mutex);
  for (const auto& path : unfinished) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

}  // namespace velmo::net
