// Who follows the player's state. The rooms subscribe once, as the window is
// built; the shared steps below call whoever subscribed and know no room.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/chosen_track.h"

namespace velmo {

struct AppState;

struct Notices {
  // After every command and every change of the sound, in the order they
  // subscribed: the play order goes on, the band and the lyrics follow.
  std::vector<std::function<void(AppState&)>> settle;
  // What shows the player outside its window (the desktop's media controls)
  // may have changed: after the settle step, and whenever a room's shown
  // state changes by itself (the track's length, its lyrics).
  std::vector<std::function<void()>> changed;
  // The track was sought in, whoever asked: a signal of its own on the bus.
  std::vector<std::function<void()>> seeked;
  // A row's track has been looked up and its download started.
  std::vector<std::function<void(AppState&, const ChosenTrack&)>> chosen;
  // A search for `keyword` listed its first page.
  std::vector<std::function<void(AppState&, const std::string& keyword)>> searched;
  // Rows were appended to the search's list, or its next page failed.
  std::vector<std::function<void(AppState&)>> rows_loaded;
  // The worker of track `track` (AppState::tracks_started) failed, and
  // nothing plays.
  std::vector<std::function<void(AppState&, std::uint64_t track)>> failed;
  // Commands entered so far: a listener of `changed` tells by it whether a
  // command or the sound's own change has just been settled.
  std::uint64_t commands = 0;
  // Run once on the way out (app/core/way_out.h).
  std::vector<std::function<void()>> way_out;
  bool way_out_taken = false;
};

// What follows every command (app/core/handler_guard.h) and every change of
// the sound: the settle subscribers, then the changed ones.
void settle(AppState& state);

void tell_changed(AppState& state);
void tell_seeked(AppState& state);
void tell_chosen(AppState& state, const ChosenTrack& track);
void tell_rows_loaded(AppState& state);
void tell_searched(AppState& state, const std::string& keyword);

}  // namespace velmo
