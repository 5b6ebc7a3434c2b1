// Playback workers: each downloads one track into the playback cache folder
// and, while it arrives, has the audio library play it, then ends. The
// library plays the rest of the track by itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "playback/player.h"

namespace velmo::player {

// What a worker is handed when it is created; it reads nothing else.
struct PlaybackJob {
  std::string url;
  std::string name;
  std::string artist;
  std::filesystem::path cache_folder;
  net::TransferLimits limits;
  std::uint64_t choice = 0;  // which of the user's choices it is, counted by play()
  // Whether the track is still the one to be heard; asked from the worker.
  std::function<bool()> still_chosen = [] { return true; };
};

// Starts a detached worker thread named "bf" that downloads and plays the
// job's track; a failure goes to `report`. The live worker count
// (live_workers(), player.h) rises before this returns.
void start_worker(PlaybackJob job, FailureReport report);

}  // namespace velmo::player
