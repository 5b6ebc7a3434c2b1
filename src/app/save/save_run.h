// A save of one or more tracks, as it runs on the save thread: no Qt, no
// state, only copies of what it needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/diagnostics.h"
#include "net/http.h"
#include "playback/name_template.h"
#include "service/quality.h"
#include "service/service_client.h"
#include "service/track_id.h"

namespace velmo {

struct SaveItem {
  TrackId rid;
  std::string name;
  std::string artist;
  std::string url;  // empty: looked up first
  std::string lrc;  // its lyrics as known; empty: those kept in the cache, if any
  std::string album = {};
  std::vector<int> mp3_bitrates = {};  // the MP3 bitrates on offer, in kbit/s; empty: not known
  std::string cover = {};  // its picture's address (the 120-pixel one); empty: none
};

// What a saved file carries besides its title, artist, album and id, as the
// listener set it.
struct SaveChoices {
  bool lyrics_beside = true;  // a ".lrc" file of the same name beside it
  bool cover_inside = true;   // the album's cover, 500 pixels, in its tag
  bool lyrics_inside = true;  // the lyrics as plain text in its tag
};

// Where a save stands: the row being saved (from 1) of how many, and its
// bytes so far of how many (0: not known).
struct SaveProgress {
  int row = 1;
  int rows = 1;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
};

// The tracks a save has still to do: rows the listener adds while it runs
// join it. Shared by the GUI thread, which adds, and the save thread, which
// takes.
class SaveQueue {
 public:
  explicit SaveQueue(std::vector<SaveItem> items);

  // Adds `items` to the save under way; false, and nothing added, once the
  // save has taken its last track (a new save is needed then).
  bool add(std::vector<SaveItem> items);
  // The next track, and its number from 1 of how many so far; none, and the
  // queue closed to adding, when every one has been taken.
  std::optional<std::pair<SaveItem, SaveProgress>> take();

 private:
  std::mutex mutex_;
  std::deque<SaveItem> items_;  // guarded by mutex_, as the rest
  int taken_ = 0;
  int added_ = 0;
  bool closed_ = false;
};

struct SaveJob {
  std::shared_ptr<SaveQueue> items;
  ServiceClient client;  // for the look-ups, its notices on the sink
  std::filesystem::path folder;
  std::filesystem::path playback_cache;
  net::TransferLimits limits;
  DiagnosticsSink sink;
  // How the saved files are named (playback/name_template.h), folders
  // made under `folder` as needed.
  std::string name_template = player::kDefaultNameTemplate;
  int bitrate = kBestBitrate;  // the level asked for (service/quality.h)
  SaveChoices choices;
};

struct SaveTally {
  int saved = 0;          // files written
  int already_saved = 0;  // the track saved before held the name (its bytes or its id tag): nothing written
  int failed = 0;
  int without_cover = 0;  // written, but their cover could not be had
  bool cancelled = false;
  std::optional<int> last_bitrate;  // in kbit/s, as the last file saved has it in its frames
};

// Told at each row's start, then as its bytes arrive, at most every
// kSaveProgressEvery.
using SaveProgressNews = std::function<void(const SaveProgress&)>;
inline constexpr std::chrono::milliseconds kSaveProgressEvery{100};

// Saves the job's tracks in order, one at a time, those added meanwhile too, each into the job's folder
// under its file name, its lyrics beside it; never over another file (a
// name taken gives way to "<name> (2)", a file of the same bytes, or one
// whose id tag is the track's, is the track saved already). Each file is
// tagged before it takes its name (ID3v2.4: title, artist, album, the id,
// the lyrics and the cover, as the choices say): a file that cannot be
// tagged is not saved; a cover that cannot be had leaves the file without
// one, and counts in `without_cover`. A track that has arrived whole
// in the playback cache is copied from there; any other is downloaded, and
// an address that is refused is looked up once more (one diagnostic line)
// and tried once again. A track that fails is one line on the sink ("save
// failed: …") and the next one goes on. Once `cancel` is set, the track
// being saved leaves no file and the rest are not begun.
SaveTally run_saves(const SaveJob& job, const std::atomic<bool>& cancel, const SaveProgressNews& told);

}  // namespace velmo
