/*
 * Copies an open library database into dated files in a folder, thins out old copies, lists the
 * rest and checks whether a file is a usable library. The file name is the only record of a
 * backup's day and kind: take_backup composes it, and pruning and listing read it back through
 * backup_kind, so the two sides must agree on the format. A new copy grows under a partial name,
 * is renamed into place, and only then are older ones pruned.
 */
#include "library/backups.h"

#include <SQLiteCpp/Backup.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <string_view>

#include "library/connection.h"
#include "library/store.h"

namespace velmo::library {
namespace {

namespace fs = std::filesystem;

// The kind of backup a file name names: empty for library-YYYY-MM-DD.db,
// <why> for library-YYYY-MM-DD-<why>.db; nothing for any other name.
std::optional<std::string> backup_kind(const std::string& name) {
  constexpr std::string_view prefix = "library-", suffix = ".db";
  constexpr std::size_t date = 10;  // YYYY-MM-DD
  // The shortest name that passes has 8 + 10 + 3 = 21 characters, which also keeps the index and
  // substr arithmetic below from going out of range.
  if (name.size() < prefix.size() + date + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  for (std::size_t k = 0; k < date; ++k) {
    const char c = name[prefix.size() + k];
    // Offsets 4 and 7 hold the dashes, the others digits. Only the shape is checked, so 2024-99-99
    // passes as a date.
    if (k == 4 || k == 7 ? c != '-' : (c < '0' || c > '9')) return std::nullopt;
  }
  const std::string rest =
      name.substr(prefix.size() + date, name.size() - prefix.size() - date - suffix.size());
  if (rest.empty()) return rest;
  // A dash with nothing after it is no kind: library-2024-05-01-.db is refused.
  if (rest.size() < 2 || rest[0] != '-') return std::nullopt;
  for (const char c : rest.substr(1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
  }
  return rest.substr(1);
}

Clock::time_point modified(const fs::path& file) {
  std::error_code error;
  const auto time = fs::last_write_time(file, error);
  // An unreadable time becomes the clock's epoch, which list_backups sorts behind later times.
  if (error) return {};
  return std::chrono::time_point_cast<Clock::duration>(std::chrono::file_clock::to_sys(time));
}

// Removes all but the newest daily backups and the newest of each other kind.
void prune(const fs::path& folder) {
  std::map<std::string, std::vector<fs::path>> by_kind;  // names sort by their date
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    if (const auto kind = backup_kind(item.path().filename().string())) by_kind[*kind].push_back(item.path());
  }
  for (auto& [why, files] : by_kind) {
    std::sort(files.begin(), files.end());
    const std::size_t kept = why.empty() ? kDailyBackupsKept : 1;
    // Adding `kept` to k, rather than subtracting it from the unsigned size, avoids wrapping round
    // when there are fewer files than to be kept. With three files and one kept, k = 0 and 1 go.
    for (std::size_t k = 0; k + kept < files.size(); ++k) fs::remove(files[k], error);
  }
}

}  // namespace

std::string local_time(Clock::time_point time, const char* format) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  // Zero means the text did not fit the buffer or was empty; the buffer's contents are then not to
  // be used.
  if (std::strftime(text, sizeof text, format, &local) == 0) return {};
  return text;
}

std::string local_date(Clock::time_point time) { return local_time(time, "%Y-%m-%d"); }

void copy_database(SQLite::Database& from, SQLite::Database& into) {
  SQLite::Backup backup(into, from);
  backup.executeStep(-1);  // every page at once: one consistent copy
}

// `why` must be made of a-z, 0-9 and dashes, or backup_kind will not recognise the finished file.
fs::path take_backup(SQLite::Database& from, const fs::path& folder, const std::string& why,
                     Clock::time_point now) {
  fs::create_directories(folder);
  const std::string name = "library-" + local_date(now) + (why.empty() ? "" : "-" + why) + ".db";
  const fs::path file = folder / name;
  // A name of its own: another player may be taking the same backup.
  std::random_device random;
  const fs::path partial = folder / (name + ".partial-" + std::to_string(random()));
  {
    SQLite::Database copy(utf8_path(partial), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    copy_database(from, copy);
    // A backup stands alone: no -wal or -shm beside it once it is read.
    copy.exec("PRAGMA journal_mode = DELETE");
  }
  // The block above has closed the copy by now. A backup of the same day and kind is replaced.
  fs::rename(partial, file);
  prune(folder);
  return file;
}

bool daily_backup_taken(const fs::path& folder, Clock::time_point now) {
  std::error_code error;
  return fs::exists(folder / ("library-" + local_date(now) + ".db"), error);
}

std::vector<BackupInfo> list_backups(const fs::path& folder) {
  std::vector<BackupInfo> backups;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    if (backup_kind(item.path().filename().string())) backups.push_back({item.path(), modified(item.path())});
  }
  std::sort(backups.begin(), backups.end(), [](const BackupInfo& a, const BackupInfo& b) {
    // Newest first; equal times fall back to the name, descending, so the order stays fixed.
    return a.taken != b.taken ? a.taken > b.taken : a.file.filename() > b.file.filename();
  });
  return backups;
}

bool sound_library_file(const fs::path& file) {
  if (classify_file(file) != FileKind::ours) return false;
  try {
    SQLite::Database db(utf8_path(file), SQLite::OPEN_READONLY | SQLite::OPEN_NOFOLLOW);
    // quick_check gives the single row "ok" for a sound file, otherwise descriptions of what it
    // found.
    return db.execAndGet("PRAGMA quick_check").getString() == "ok";
  } catch (const SQLite::Exception&) {
    return false;
  }
}

}  // namespace velmo::library
