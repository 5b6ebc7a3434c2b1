// The search room's slice of the state: what it knows of the pages after
// the first, which are asked for as the listener nears the end of the list.
#pragma once

#include <cstdint>

namespace velmo {

// What the search has told of itself is its list's source (SearchSource,
// app/lists/track_list.h).
struct PagingRoom {
  bool asking = false;  // a page is on its way
  // Counts the searches: a page that arrives for an earlier one is dropped.
  std::uint64_t search = 0;
};

}  // namespace velmo
