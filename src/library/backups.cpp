#include "library/backups.h"

#include <SQLiteCpp/Backup.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <regex>

#include "library/connection.h"
#include "library/store.h"

namespace velmo::library {
namespace {

namespace fs = std::filesystem;

// library-YYYY-MM-DD.db, or library-YYYY-MM-DD-<why>.db.
const std::regex& backup_name() {
  static const std::regex pattern(R"(library-(\d{4}-\d\d-\d\d)(-([a-z0-9-]+))?\.db)");
  return pattern;
}

Clock::time_point modified(const fs::path& file) {
  std::error_code error;
  const auto time = fs::last_write_time(file, error);
  if (error) return {};
  return std::chrono::time_point_cast<Clock::duration>(std::chrono::file_clock::to_sys(time));
}

// Removes all but the newest daily backups and the newest of each other kind.
void prune(const fs::path& folder) {
  std::map<std::string, std::vector<fs::path>> by_kind;  // names sort by their date
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::smatch match;
    const std::string name = item.path().filename().string();
    if (std::regex_match(name, match, backup_name())) by_kind[match[3].str()].push_back(item.path());
  }
  for (auto& [why, files] : by_kind) {
    std::sort(files.begin(), files.end());
    const std::size_t kept = why.empty() ? kDailyBackupsKept : 1;
    for (std::size_t k = 0; k + kept < files.size(); ++k) fs::remove(files[k], error);
  }
}

}  // namespace

std::string local_date(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

void copy_database(SQLite::Database& from, SQLite::Database& into) {
  SQLite::Backup backup(into, from);
  backup.executeStep(-1);  // every page at once: one consistent copy
}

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
    const std::string name = item.path().filename().string();
    if (std::regex_match(name, backup_name())) backups.push_back({item.path(), modified(item.path())});
  }
  std::sort(backups.begin(), backups.end(), [](const BackupInfo& a, const BackupInfo& b) {
    return a.taken != b.taken ? a.taken > b.taken : a.file.filename() > b.file.filename();
  });
  return backups;
}

bool sound_library_file(const fs::path& file) {
  if (classify_file(file) != FileKind::ours) return false;
  try {
    SQLite::Database db(utf8_path(file), SQLite::OPEN_READONLY | SQLite::OPEN_NOFOLLOW);
    return db.execAndGet("PRAGMA quick_check").getString() == "ok";
  } catch (const SQLite::Exception&) {
    return false;
  }
}

}  // namespace velmo::library
