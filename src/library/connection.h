// What every connection to the library's file shares: how it is opened and
// set up, how a failure reads in one line, and the file's time format.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "library/library.h"

namespace velmo::library {

// How long a connection waits for another's lock (the other player's
// transaction) before its own fails.
inline constexpr int kBusyTimeoutMs = 5000;

// The path as SQLite takes it: UTF-8 on every system (a narrow Windows path
// would go through the ANSI code page).
std::string utf8_path(const std::filesystem::path& path);

// The connection that writes: WAL, so that readers in this process and the
// other player's never wait for it; synchronous=FULL, so that a change is on
// the disk once its transaction ends (an fsync per change, on the library's
// thread, at the pace a listener changes things); foreign keys enforced.
// Never follows a symlink.
std::unique_ptr<SQLite::Database> open_for_writes(const std::filesystem::path& file);
// A connection that only reads, from any process's WAL.
std::unique_ptr<SQLite::Database> open_for_reads(const std::filesystem::path& file);
// An empty library in memory, for a run whose file could not be used.
std::unique_ptr<SQLite::Database> open_in_memory();

// PRAGMA data_version: changes when another connection has committed.
std::int64_t data_version(SQLite::Database& db);

// A failed statement in one line, in the listener's terms where SQLite's
// own would puzzle: a full disk, a lock held too long, a damaged file.
// `system_error` is errno as the failure left it, taken first thing in the
// handler: SQLite's own record (sqlite3_system_errno) misses a write to the
// WAL that the system refused.
std::string why_failed(const SQLite::Exception& failure, int system_error = 0);

// Times are kept as milliseconds since the epoch.
std::int64_t to_millis(Clock::time_point time);
Clock::time_point from_millis(std::int64_t millis);

}  // namespace velmo::library
