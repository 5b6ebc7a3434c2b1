// Copies of the library file, taken with SQLite's online backup interface
// (a consistent copy while others read and write), in the backups folder:
//   library-YYYY-MM-DD.db          one a day when there were changes, the last 7 kept
//   library-YYYY-MM-DD-<why>.db    before a migration ("before-v1") or a restore
//                                  ("before-restore"), the last of each kept
// A copy is written under a name of its own and renamed into place whole.
#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/library.h"

namespace velmo::library {

inline constexpr std::size_t kDailyBackupsKept = 7;

// The listener's day, as the backups are named: "2027-01-04".
std::string local_date(Clock::time_point time);
// `time` in the local time zone, written by strftime's `format`.
std::string local_time(Clock::time_point time, const char* format);

// Copies `from`'s main database into the folder (made when needed) under
// today's name and `why` (empty for the daily one), replacing one of that
// name, then prunes. Returns the copy's path; throws on failure.
std::filesystem::path take_backup(SQLite::Database& from, const std::filesystem::path& folder,
                                  const std::string& why, Clock::time_point now);
bool daily_backup_taken(const std::filesystem::path& folder, Clock::time_point now);

// Every backup in the folder, newest first.
std::vector<BackupInfo> list_backups(const std::filesystem::path& folder);

// Whether `file` is a library of ours that passes quick_check.
bool sound_library_file(const std::filesystem::path& file);

// Copies the database `from` into `into`, whole, through the backup
// interface; `into`'s own contents are replaced in one step.
void copy_database(SQLite::Database& from, SQLite::Database& into);

}  // namespace velmo::library
