// Looking a track's address up anew, for the playback layer, which knows
// nothing of the service: the window hands the way to do it to the worker.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmo::player {

// How a worker gets its track's address anew when the one it has no longer
// serves the file: the service signs its addresses for a while, and an
// expired one answers 401, 403, 404, 410 or a page that is no MP3.
struct AddressRenewal {
  // Called on the worker's own threads, never the window's, told why;
  // returns the new address or throws std::runtime_error. Empty: the
  // address is never looked up again.
  std::function<std::string(std::string_view why)> look_up;
  // The address was looked up for an earlier play (a replay): the download
  // may meet it expired too, not only the ranges of a seek.
  bool old_address = false;
};

}  // namespace velmo::player
