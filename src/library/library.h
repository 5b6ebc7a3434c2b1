// The listener's own music, kept in one SQLite file: the favourites, the
// listener's named lists, the play queue, the recently played tracks and the
// search history. Qt-free. One object owns the file for the run: reads are
// answered at once, on the caller's thread; changes are queued to the
// library's own thread ("bf-library"), each one transaction, so that the
// window never waits on the disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo::library {

// A track as the listener's lists keep it: by the service's id, with what it
// is shown and saved with. Its address is never kept: it expires, and is
// looked up again when the track is played.
struct TrackRecord {
  std::string id;  // the service's id, as text
  std::string title;
  std::string artist;
  std::string album;
  std::optional<int> duration_seconds;
  std::string cover;    // the picture's address
  std::string formats;  // the formats on offer, as the service lists them
  bool operator==(const TrackRecord&) const = default;
};

using ListId = std::int64_t;
using EntryId = std::int64_t;

// The lists every library has, with fixed ids, and the listener's own.
enum class ListKind { favourites, queue, history, own };
inline constexpr ListId kFavourites = 1;
inline constexpr ListId kQueue = 2;
inline constexpr ListId kHistory = 3;

// How many entries the history and the search history keep, newest first.
inline constexpr std::size_t kHistoryKept = 200;
inline constexpr std::size_t kSearchesKept = 15;

using Clock = std::chrono::system_clock;

struct ListInfo {
  ListId id = 0;
  ListKind kind = ListKind::own;
  std::string name;  // an own list's; empty for the fixed ones
  std::size_t count = 0;
  bool operator==(const ListInfo&) const = default;
};

// One row of a list. Entries are in the list's order; the history's newest
// first.
struct Entry {
  EntryId id = 0;
  TrackRecord track;
  Clock::time_point added;  // when it was added, or for the history, played
  bool operator==(const Entry&) const = default;
};

// Ids for lists and entries a change creates are chosen by the caller, before
// the change is written, so that the window can show the change at once.
// Random, unique in practice.
ListId new_list_id();
EntryId new_entry_id();

// The changes, each written as one transaction.
struct SetFavourite {
  TrackRecord track;
  bool favourite = true;  // false: taken out of the favourites
};
struct CreateList {
  ListId id;
  std::string name;
};
struct RenameList {
  ListId id;
  std::string name;
};
struct DeleteList {
  ListId id;
};
// `entries` go in before position `at` (its order kept), or at the end. For
// the queue, at 0 is "play next".
struct AddEntries {
  ListId list;
  std::vector<Entry> entries;
  std::optional<std::size_t> at;
};
struct RemoveEntries {
  ListId list;
  std::vector<EntryId> entries;
};
// Entry `entry` moves to position `to` of the list as it is after taking it out.
struct MoveEntry {
  ListId list;
  EntryId entry;
  std::size_t to = 0;
};
struct ClearList {
  ListId list;
};
// A track played for more than a few seconds: it goes to the history's top,
// once (an earlier entry of the same track goes), and the history keeps
// kHistoryKept.
struct RecordPlay {
  TrackRecord track;
  Clock::time_point at;
};
// A keyword searched: to the top, once, kSearchesKept kept.
struct RecordSearch {
  std::string keyword;
};
struct RemoveSearch {
  std::string keyword;
};
struct ClearSearches {};
using Change = std::variant<SetFavourite, CreateList, RenameList, DeleteList, AddEntries, RemoveEntries,
                            MoveEntry, ClearList, RecordPlay, RecordSearch, RemoveSearch, ClearSearches>;

// What became of a change: written, or refused with why, the file as it was.
struct Outcome {
  bool written = false;
  std::string why;  // one line, for "velmo-player: cannot keep the change: <why>"
};

// A name for an own list: empty (after trimming) and taken names are refused,
// with the word the window shows. Empty when the name is good.
std::string check_list_name(const std::string& name, const std::vector<ListInfo>& lists,
                            std::optional<ListId> renaming = std::nullopt);
// The name as the library keeps it (trimmed), for the window to show a
// created or renamed list as it will read back.
std::string list_name_as_kept(const std::string& name);

// How the file was found when it was opened.
struct OpenReport {
  enum class State {
    created,        // there was none: a new, empty library
    opened,         // as it was (migrated first if it was older)
    restored,       // it was corrupt: moved aside, the newest good backup restored
    restored_none,  // it was corrupt: moved aside, no backup: a new, empty library
    newer,          // written by a newer player: opened read-only, never written
    refused,        // a symlink or a file that is no library: left alone, nothing kept this run
  };
  State state = State::created;
  std::filesystem::path moved_aside;  // the corrupt file's new name
  std::filesystem::path restored_from;
  std::string message;  // one line for the window, empty for created and opened
  std::string why;      // the same for the failure line on stderr, in English
};

struct BackupInfo {
  std::filesystem::path file;
  Clock::time_point taken;
};

class Library {
 public:
  // Opens `file` (made with its folder if missing), checked as OpenReport
  // says; backups go to `backups` (made when needed). Never throws for the
  // file's state: a library that cannot be opened is an empty one in memory,
  // read-only, with the report saying why.
  static std::unique_ptr<Library> open(const std::filesystem::path& file,
                                       const std::filesystem::path& backups);
  virtual ~Library() = default;

  virtual const OpenReport& report() const = 0;
  // False when newer or refused: every change is then refused.
  virtual bool writable() const = 0;

  // Reads, on the caller's thread, of what has been written (a change still
  // queued is not yet seen). One query each: a list of 10,000 entries is one
  // read into one vector.
  virtual std::vector<ListInfo> lists() = 0;  // the fixed three first, then the own lists in their order
  virtual std::vector<Entry> entries(ListId list) = 0;
  virtual std::vector<std::string> searches() = 0;  // newest first
  virtual bool is_favourite(const std::string& track_id) = 0;

  // Queues `change` for the library's thread; `done` runs there once it is
  // written or refused. Returns at once.
  virtual void change(Change change, std::function<void(const Outcome&)> done = {}) = 0;
  // Waits until every change queued so far is written or refused. The way
  // out calls it; changes are durable within a second without it.
  virtual void flush() = 0;

  // Whether another process changed the file since the last call (SQLite's
  // data_version): the window then reads it again.
  virtual bool changed_elsewhere() = 0;

  // Backups: one a day when there were changes (taken on the library's
  // thread), one before any migration; the last 7 kept, newest first.
  virtual std::vector<BackupInfo> backups() = 0;
  // Replaces the library with `backup`'s contents, the current file backed
  // up first. Returns why not, or empty when it was restored.
  virtual std::string restore(const std::filesystem::path& backup) = 0;

  // A documented JSON document (with its format version) of every list, or
  // of one; and a plain .m3u8 of one list's titles.
  virtual std::string export_json(std::optional<ListId> list = std::nullopt) = 0;
  virtual std::string export_m3u8(ListId list) = 0;
  struct ImportReport {
    std::size_t lists = 0, entries = 0, duplicates = 0;
    std::vector<std::string> refused;  // one line each
    bool written = false;
  };
  // Reads `json` back, bounded (size, depth, rows, types), in one
  // transaction; duplicates skipped.
  virtual ImportReport import_json(const std::string& json) = 0;
};

}  // namespace velmo::library
