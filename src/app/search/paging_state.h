// The search room's slice of the state: what it knows of the pages after
// the first, which are asked for as the listener nears the end of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmo {

struct PagingRoom {
  std::string keyword;               // of the list shown
  std::optional<std::size_t> total;  // what the service says the search finds; none: it did not say
  int pages_loaded = 0;              // appended to the list so far, the first page included
  bool more = false;                 // another page may be asked for
  bool asking = false;               // a page is on its way
  // Counts the searches: a page that arrives for an earlier one is dropped.
  std::uint64_t search = 0;
};

}  // namespace velmo
