// The search button and the result list it fills.
#pragma once

#include <string>

#include "app/core/app_state.h"

namespace velmo {

// Command of bottonSearch (and of Return in the entry).
void run(AppState& state);

// Replaces the result list and the rows with the tracks of pages 1 to
// `page` for `keyword`. Throws std::runtime_error; what was appended before
// a failure stays.
void get_data(AppState& state, const std::string& keyword, int page);

}  // namespace velmo
