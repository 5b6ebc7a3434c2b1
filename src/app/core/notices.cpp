/*
 * Calls subscribers one after another on the caller's thread, in list order; an exception from one
 * skips the rest.
 */
#include "app/core/notices.h"

#include "app/core/app_state.h"

namespace velmo {

void settle(AppState& state) {
  // The loop walks the live vector, so a subscriber must not add to or remove from the list being
  // run.
  for (const auto& follow : state.notices.settle) follow(state);
  tell_changed(state);
}

void tell_changed(AppState& state) {
  for (const auto& listener : state.notices.changed) listener();
}

void tell_seeked(AppState& state) {
  for (const auto& listener : state.notices.seeked) listener();
}

void tell_chosen(AppState& state, const ChosenTrack& track) {
  for (const auto& listener : state.notices.chosen) listener(state, track);
}

void tell_searched(AppState& state, const std::string& keyword) {
  for (const auto& listener : state.notices.searched) listener(state, keyword);
}

void tell_rows_loaded(AppState& state) {
  for (const auto& listener : state.notices.rows_loaded) listener(state);
}

}  // namespace velmo
