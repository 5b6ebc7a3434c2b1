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
#include "playback/address_renewal.h"
#include "playback/failure_report.h"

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
  // Once it is not, the download stops at its next bytes and leaves no file.
  std::function<bool()> still_chosen = [] { return true; };
  AddressRenewal renewal;  // when the address has expired
  // Follows the track that plays when that one ends (queue_stream, audio.h)
  // rather than replacing it as soon as it can sound.
  bool follows = false;
  // Played from the cache file, without a download, when a download of
  // this run has left it whole there.
  bool from_whole_cache_file = false;
};

// Has a thread named "bf" download and play the job's track; a failure goes
// to `report`. The thread is one made beforehand (make_spare_worker) when
// one waits, so that the caller makes none. The live worker count
// (player::live_workers) rises before this returns and falls when the
// job ends; a thread waiting for a job is not counted.
void start_worker(PlaybackJob job, FailureReport report);

// Makes a thread that waits for the next job, unless one waits already. Not
// for the GUI thread: a thread made while another thread loads a library
// waits for that load. Harmless if no thread can be made.
void make_spare_worker();

}  // namespace velmo::player
