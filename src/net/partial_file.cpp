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

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <stdio.h>  // renameat2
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

// The folder `destination` is in; "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& destination) {
  return destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
}

// The failure of a file whose folder is no longer at its path: removed, or
// moved aside.
[[noreturn]] void folder_gone(const std::filesystem::path& destination) {
  throw std::runtime_error("the folder " + utf8_from_path(folder_of(destination)) + " is gone");
}

bool folder_still_there(const std::filesystem::path& destination) {
  std::error_code error;
  return std::filesystem::is_directory(folder_of(destination), error);
}

#ifndef _WIN32
[[noreturn]] void cannot_move(const std::filesystem::path& partial, const std::filesystem::path& destination,
                              int error) {
  if (!folder_still_there(destination)) folder_gone(destination);
  throw std::system_error(
      error, std::generic_category(),
      "cannot put " + utf8_from_path(partial) + " in the place of " + utf8_from_path(destination));
}
#endif

}  // namespace

PartialFile::PartialFile(const std::filesystem::path& destination) : destination_(destination) {
#ifndef _WIN32
#ifdef O_PATH
  folder_ = ::open(folder_of(destination).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  folder_ = ::open(folder_of(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  if (folder_ < 0) {
    const int error = errno;
    throw std::system_error(error, std::generic_category(),
                            "cannot create a file in " + utf8_from_path(folder_of(destination)));
  }
#endif
  // A clash with another transfer's name is all but impossible; creating
  // only a new file makes sure it is harmless.
  for (int attempt = 0; attempt < 3 && file_ == nullptr; ++attempt) {
    path_ = random_path_beside(destination);
#ifdef _WIN32
    file_ = create_new_file(path_);
#else
    const int descriptor =
        ::openat(folder_, path_.filename().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      file_ = ::fdopen(descriptor, "wb");
      if (file_ == nullptr) {
        const int error = errno;
        ::unlinkat(folder_, path_.filename().c_str(), 0);
        ::close(descriptor);
        errno = error;
        break;
      }
    }
#endif
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr) {
    const int error = errno;
#ifndef _WIN32
    ::close(folder_);
#endif
    throw std::system_error(error, std::generic_category(), "cannot create " + utf8_from_path(path_));
  }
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
#ifdef _WIN32
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
#else
    // Through the folder itself: its path may lead elsewhere by now.
    ::unlinkat(folder_, path_.filename().c_str(), 0);
#endif
  }
#ifndef _WIN32
  ::close(folder_);
#endif
  std::lock_guard lock(unfinished_mutex);
  unfinished.erase(path_);
}

void PartialFile::check_in_place() const {
  bool in_place = false;
#ifdef _WIN32
  std::error_code error;
  in_place = std::filesystem::is_regular_file(path_, error);
#else
  struct stat open_file {};
  struct stat named {};
  in_place = ::fstat(fileno(file_), &open_file) == 0 && ::stat(path_.c_str(), &named) == 0 &&
             open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
#endif
  if (in_place) return;
  if (!folder_still_there(destination_)) folder_gone(destination_);
  throw std::runtime_error(utf8_from_path(path_) + " is gone");
}

void PartialFile::write_out(Durability durability) {
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (durability == Durability::keep) ok = ok && flush_to_disk(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) throw std::runtime_error("cannot write " + utf8_from_path(path_));
}

bool PartialFile::take_name_if_free(const std::filesystem::path& to) {
#ifdef _WIN32
  // Without MOVEFILE_REPLACE_EXISTING a file that holds the name stays.
  if (MoveFileExW(path_.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  if (!folder_still_there(to)) folder_gone(to);
  throw std::system_error(static_cast<int>(error), std::system_category(),
                          "cannot put " + utf8_from_path(path_) + " in the place of " + utf8_from_path(to));
#else
  const std::string file_name = path_.filename().native();
#ifdef __linux__
  if (::renameat2(folder_, file_name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) cannot_move(path_, to, errno);
#endif
  // A file system that cannot rename without replacing: a second link
  // fails on a name taken, then the partial file's own goes.
  if (::linkat(folder_, file_name.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
    if (errno == EEXIST) return false;
    cannot_move(path_, to, errno);
  }
  ::unlinkat(folder_, file_name.c_str(), 0);
  return true;
#endif
}

Placed PartialFile::commit_beside_others(Durability durability, const SameTrack& same_track) {
  write_out(durability);
  // Past this many a name is not worth trying further.
  constexpr int kNumbersTried = 1000;
  for (int n = 1; n <= kNumbersTried; ++n) {
    const std::filesystem::path candidate = n == 1 ? destination_ : numbered_name(destination_, n);
    if (same_bytes(path_, candidate) || (same_track && same_track(candidate))) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      committed_ = true;
      return {candidate, true};
    }
    if (take_name_if_free(candidate)) {
      committed_ = true;
      return {candidate, false};
    }
  }
  throw std::runtime_error("every name like " + utf8_from_path(destination_) + " is taken");
}

std::filesystem::path numbered_name(const std::filesystem::path& destination, int n) {
  // Names stay within 254 bytes (of UTF-8) as the track's own do: the stem
  // gives way, whole characters at a time.
  constexpr std::size_t kNameBytes = 254;
  std::u8string stem = destination.stem().u8string();
  const std::u8string tail = u8" (" +
                             std::u8string(reinterpret_cast<const char8_t*>(std::to_string(n).c_str())) +
                             u8")" + destination.extension().u8string();
  const auto continuation = [](char8_t byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
  while (!stem.empty() && stem.size() + tail.size() > kNameBytes) {
    // The last character: its continuation bytes, then the byte that leads them.
    while (stem.size() > 1 && continuation(stem.back())) stem.pop_back();
    stem.pop_back();
  }
  return destination.parent_path() / std::filesystem::path(stem + tail);
}

void PartialFile::commit(Durability durability) {
  write_out(durability);
#ifdef _WIN32
  // A rename onto a folder fails by itself.
  try {
    std::filesystem::rename(path_, destination_);
  } catch (const std::filesystem::filesystem_error&) {
    if (!folder_still_there(destination_)) folder_gone(destination_);
    throw;
  }
#else
  const std::string file_name = path_.filename().native();
  const char* const name = file_name.c_str();
#ifdef __linux__
  // A cache file trades places with the copy it replaces, which then goes.
  // Renamed over that copy instead, it would be pushed to the disk at once
  // (ext4's auto_da_alloc), which holds up a track's first sound for
  // milliseconds; a cache file need not reach the disk. Either way the
  // destination always names a whole file.
  if (durability == Durability::cache &&
      ::renameat2(folder_, name, AT_FDCWD, destination_.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat replaced {};
    if (::fstatat(folder_, name, &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(replaced.st_mode)) {
      // A folder stood where the file belongs: give it its place back.
      ::renameat2(folder_, name, AT_FDCWD, destination_.c_str(), RENAME_EXCHANGE);
      throw std::runtime_error(utf8_from_path(destination_) + " is a folder");
    }
    ::unlinkat(folder_, name, 0);
    committed_ = true;
    return;
  }
#endif
  // No earlier copy, or a file system that cannot exchange. A rename onto a
  // folder fails by itself.
  if (::renameat(folder_, name, AT_FDCWD, destination_.c_str()) != 0) cannot_move(path_, destination_, errno);
#endif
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
