// What the library's tests share: a library file in a temp folder, tracks
// named by a letter, and a list read back as the letters of its tracks.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "library/library.h"
#include "temp_folder.h"

namespace velmo::library::testing {

inline TrackRecord track(const std::string& id) {
  return {id, "title " + id, "artist " + id, "album " + id, 200, "http://127.0.0.1/cover/" + id, "mp3"};
}

inline Entry entry(const std::string& track_id, EntryId id = 0) {
  return {id == 0 ? new_entry_id() : id, track(track_id), Clock::time_point(std::chrono::seconds(1000))};
}

// The ids of a list's tracks, in the list's order, joined: "a b c".
inline std::string ids_of(Library& library, ListId list) {
  std::string ids;
  for (const Entry& entry : library.entries(list)) ids += (ids.empty() ? "" : " ") + entry.track.id;
  return ids;
}

// Writes `change` and waits for its outcome.
inline Outcome write(Library& library, Change change) {
  std::promise<Outcome> outcome;
  library.change(std::move(change), [&](const Outcome& done) { outcome.set_value(done); });
  return outcome.get_future().get();
}

class LibraryFolder {
 public:
  std::filesystem::path file() const { return folder_ / "library.db"; }
  std::filesystem::path backups() const { return folder_ / "backups"; }
  std::unique_ptr<Library> open() const { return Library::open(file(), backups()); }
  const testing_support::TempFolder& folder() const { return folder_; }

 private:
  testing_support::TempFolder folder_;
};

}  // namespace velmo::library::testing
