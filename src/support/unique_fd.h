// A file descriptor that closes itself: one owner, every way out of a
// scope closes it once.
#pragma once

#include <utility>

namespace velmo {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` (-1: none), as open_for_reading and open_for_writing give it.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes the descriptor held, if any.
  void reset() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace velmo
