// The search button and the result list it fills.
#pragma once

#include <string>
#include <vector>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// Builds the entry, its label and bottonSearch into `window`, with Return in
// the entry and Ctrl+F / Ctrl+L to reach it. Returns them for the tab order.
std::vector<QWidget*> build_search(AppState& state, QWidget* window);

// Command of bottonSearch (and of Return in the entry).
void run(AppState& state);

// Replaces the result list and the rows with the tracks of pages 1 to
// `page` for `keyword`; the pages after them follow as the listener nears
// the end of the list (app/search/next_page.h). Throws std::runtime_error;
// what was appended before a failure stays.
void get_data(AppState& state, const std::string& keyword, int page);

// Appends a row for each track, with its diagnostic line.
void list_rows(AppState& state, const std::vector<Track>& tracks);

}  // namespace velmo
