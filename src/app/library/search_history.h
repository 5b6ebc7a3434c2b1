// The search history: the last keywords searched, newest first, offered as
// the listener types in the entry and with ↓; Shift+Delete takes the one
// highlighted out.
#pragma once

#include <string>

#include "app/core/app_state.h"

namespace velmo {

// Records each search and offers the history in the entry.
void offer_search_history(AppState& state);

void remove_search(AppState& state, const std::string& keyword);
void clear_searches(AppState& state);

}  // namespace velmo
