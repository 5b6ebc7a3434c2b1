// The library room's slice of the state: the listener's lists as the window
// shows them. Changes show here at once and reach the file after, on the
// library's own thread (library/library.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/library/library_dialogs.h"
#include "library/library.h"

class QPushButton;
class QTimer;

namespace velmo {

class TrackList;
class LibraryWindow;

struct LibraryRoom {
  // None until it is opened, as the window shows; tests about other things
  // never open it, and the room's controls and menus then do nothing.
  std::unique_ptr<library::Library> store;

  std::vector<library::ListInfo> lists;  // the fixed three first, then the own lists
  std::set<std::string> favourites;      // track ids
  std::shared_ptr<TrackList> queue;      // always read: going on takes its head
  std::vector<std::string> searches;     // newest first
  // The keyword searched in the event being handled, if any: a keyword
  // taken from the history with Return has been searched by the entry.
  std::optional<std::string> searched_just_now;
  // Lists read so far, the queue among them: each stays the same object for
  // the run, so that a list playing goes on playing after its rows change.
  std::map<library::ListId, std::shared_ptr<TrackList>> read;

  // A play is recorded once its track has sounded a few seconds.
  QTimer* play_timer = nullptr;
  std::uint64_t play_counted = 0;  // AppState::tracks_started of the last recorded

  QPushButton* heart = nullptr;           // ♥ of the current track, in the band
  QPushButton* library_button = nullptr;  // opens 我的音乐
  LibraryWindow* window = nullptr;        // made when first opened
  LibraryDialogs dialogs;                 // what the window asks through; tests put theirs

  // Whoever shows lists (the library window, the search's completer)
  // follows their changes: `list` changed, or 0 for all of them.
  std::vector<std::function<void(library::ListId list)>> changed;
};

}  // namespace velmo
