// Ids for new lists and entries: random, so that two players adding at once
// never pick the same one, and the window can name a row before it is written.
#include <mutex>
#include <random>

#include "library/library.h"

namespace velmo::library {
namespace {

std::int64_t random_id() {
  static std::mutex mutex;
  static std::mt19937_64 generator{[] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }()};
  // Positive 63-bit, past the fixed lists' ids.
  static std::uniform_int_distribution<std::int64_t> distribution(kHistory + 1, INT64_MAX);
  const std::lock_guard lock(mutex);
  return distribution(generator);
}

}  // namespace

ListId new_list_id() { return random_id(); }
EntryId new_entry_id() { return random_id(); }

}  // namespace velmo::library
