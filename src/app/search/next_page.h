// The pages after a search's first: asked for, on a thread of their own,
// when the listener nears the end of the list, and appended to it.
#pragma once

#include <string>

#include "app/core/app_state.h"

namespace velmo {

// A new list is being filled: a page still on its way for the one before is
// dropped when it arrives.
void start_over(AppState& state);

// The search has listed its first `pages` pages, `last` the last of them:
// it tells whether there are more.
void pages_listed(AppState& state, int pages, const SearchPage& last);

// Asks for the next page when the list shows a row within five of its end
// or its current row is the last one; unless one is on its way, or the
// search has no more.
void ask_near_the_end(AppState& state);

// Asks for the next page now, unless one is on its way or the search has
// no more. Its arrival, or its failure, is told to the rows_loaded
// subscribers (app/core/notices.h).
void ask_for_more_rows(AppState& state);

// The list's scrolling and its current row follow ask_near_the_end.
void follow_the_list_end(AppState& state);

}  // namespace velmo
