// The save room's slice of the application state: the save under way, its
// indicator, and who else shows its progress. Only the GUI thread touches
// it; the save thread shares only `cancel`.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/save/save_run.h"

class QProgressBar;

namespace velmo {

struct SaveRoom {
  // Set while a save runs: the save thread stops at its next bytes once it
  // holds true.
  std::shared_ptr<std::atomic<bool>> cancel;
  // What the save under way has still to do; rows saved meanwhile join it.
  std::shared_ptr<SaveQueue> queue;
  // Where the save stands, as last told; none when no save runs.
  std::optional<SaveProgress> progress;
  // The box of a save that ended while a handler waited, shown once it is done.
  std::optional<SaveTally> box_due;
  // The addresses of the tracks chosen this run, by id: a row played earlier
  // may be whole in the playback cache under it (player::whole_in_cache).
  std::map<std::string, std::string> addresses;
  // Who shows the progress outside the window (the launcher): told of every
  // change, and of none at the end.
  std::vector<std::function<void(const std::optional<SaveProgress>&)>> progress_told;

  QProgressBar* indicator = nullptr;  // shown while a save runs

  // The listener's choices (app/save/save_settings.h).
  std::string name_template = player::kDefaultNameTemplate;
  int save_bitrate = kBestBitrate;
  int play_bitrate = kDefaultPlayBitrate;
};

}  // namespace velmo
