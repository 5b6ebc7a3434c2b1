#include "library/connection.h"

#include <sqlite3.h>

#include <cerrno>

namespace velmo::library {

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::unique_ptr<SQLite::Database> open_for_writes(const std::filesystem::path& file) {
  auto db = std::make_unique<SQLite::Database>(
      utf8_path(file), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOFOLLOW, kBusyTimeoutMs);
  // WAL mode is recorded in the file, so later connections find it there; the two settings below
  // last only as long as this connection.
  db->exec("PRAGMA journal_mode = WAL");
  db->exec("PRAGMA synchronous = FULL");
  db->exec("PRAGMA foreign_keys = ON");
  return db;
}

std::unique_ptr<SQLite::Database> open_for_reads(const std::filesystem::path& file) {
  // Without OPEN_CREATE a missing file makes the constructor throw rather than leaving a new,
  // empty one behind.
  return std::make_unique<SQLite::Database>(utf8_path(file), SQLite::OPEN_READONLY | SQLite::OPEN_NOFOLLOW,
                                            kBusyTimeoutMs);
}

std::unique_ptr<SQLite::Database> open_in_memory() {
  return std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_MEMORY);
}

std::int64_t data_version(SQLite::Database& db) { return db.execAndGet("PRAGMA data_version").getInt64(); }

std::string why_failed(const SQLite::Exception& failure, int system_error) {
  // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, becomes 10, SQLITE_IOERR.
  const int code = failure.getErrorCode() & 0xFF;
  // A write cut short by a full disk is SQLITE_FULL; one refused outright
  // (ENOSPC, or EFBIG past the process's file size limit) an I/O error.
  const bool no_room = system_error == ENOSPC || system_error == EFBIG
#ifdef EDQUOT
                       || system_error == EDQUOT
#endif
      ;
  // errno counts only beside an I/O error, since a successful call need not clear an older ENOSPC.
  if (code == SQLITE_FULL || (code == SQLITE_IOERR && no_room)) return "the disk is full";
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    return "another program held the library file for more than " + std::to_string(kBusyTimeoutMs / 1000) +
           " s";
  }
  if (code == SQLITE_READONLY) return "the library file cannot be written";
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return "the library file is damaged";
  return failure.what();
}

std::int64_t to_millis(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::time_point from_millis(std::int64_t millis) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(millis)));
}

}  // namespace velmo::library
