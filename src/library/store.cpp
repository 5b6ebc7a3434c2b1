/*
 * Opens the library file and returns its connections with a report of what happened. open_store
 * sorts the file with classify_file: links and foreign files are left alone, a missing or empty
 * one is made into a library, and one of ours goes to open_ours, which checks it on a reading
 * connection before opening it for writing. Damage found there makes replace_damaged move the file
 * aside and restore a backup. New files are built under another name and hard-linked into place,
 * so that no half-made library appears under the real one.
 */
#include "library/store.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <random>

#include "library/backups.h"
#include "library/connection.h"
#include "library/schema.h"
#include "support/files.h"

namespace velmo::library {
namespace {

namespace fs = std::filesystem;

// The file's state as quick_check and SQLite's errors show it.
struct Damaged {};

// Each byte is widened to unsigned before its shift, as a shifted int could overflow: 56 6c 6d 6f
// gives 0x566c6d6f.
std::uint32_t big_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         bytes[3];
}

std::string local_stamp(Clock::time_point time) { return local_time(time, "%Y%m%d-%H%M%S"); }

fs::path with_suffix(const fs::path& file, const std::string& suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// A name beside `file` for building a new one.
fs::path building_name(const fs::path& file) {
  // Beside the target, as a hard link cannot cross file systems.
  std::random_device random;
  return with_suffix(file, ".new-" + std::to_string(random()));
}

// Links the finished `built` into place unless something stands there.
void link_into_place(const fs::path& built, const fs::path& file) {
  std::error_code error;
  // A hard link fails when the name is taken, where a rename could overwrite what another player
  // made.
  fs::create_hard_link(built, file, error);
  fs::remove(built);
  // Another player made one meanwhile: that one is used.
  if (error && !fs::exists(fs::symlink_status(file))) throw fs::filesystem_error("cannot make", file, error);
}

bool quick_check_passes(SQLite::Database& db) {
  return db.execAndGet("PRAGMA quick_check").getString() == "ok";
}

bool damage(const SQLite::Exception& failure) {
  // The low byte is the primary code: 267, an extended form of SQLITE_CORRUPT, gives 11.
  const int code = failure.getErrorCode() & 0xFF;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// No write connection is set, and the reads get an empty library in memory, migrated so that its
// tables and fixed lists exist.
OpenedStore refused(const std::string& message, const std::string& refusal) {
  OpenedStore store;
  store.report.state = OpenReport::State::refused;
  store.report.message = message;
  store.report.why = refusal;
  store.refusal = refusal;
  try {
    store.read = open_in_memory();
    migrate(*store.read);
  } catch (const SQLite::Exception&) {
    // Without memory for an empty library the reads answer nothing.
  }
  return store;
}

// Opens a library of ours for writing, migrated; the version checked first
// on a connection that cannot write. Throws Damaged, or SQLite::Exception.
OpenedStore open_ours(const fs::path& file, const fs::path& backups, Clock::time_point now) {
  OpenedStore store;
  try {
    auto probe = open_for_reads(file);
    const int version = schema_version(*probe);
    // Settled before the write connection is made, so that a newer file is not opened for writing.
    if (version > kSchemaVersion) {
      store.report.state = OpenReport::State::newer;
      store.report.message = "曲库由较新版本的 Velmo 写入：只读打开，不做任何修改";
      store.refusal = "the library was written by a newer version of Velmo (version " +
                      std::to_string(version) + "; this one knows " + std::to_string(kSchemaVersion) +
                      "): it is only read";
      store.report.why = store.refusal;
      store.read = std::move(probe);
      return store;
    }
    if (!quick_check_passes(*probe)) throw Damaged{};
    probe.reset();
    store.write = open_for_writes(file);
    if (!quick_check_passes(*store.write)) throw Damaged{};
    // Read again, as another player may have migrated the file meanwhile. The backup has to come
    // before the migration to hold the old tables; a file of version 1 labels it before-v1.
    if (schema_version(*store.write) < kSchemaVersion) {
      take_backup(*store.write, backups, "before-v" + std::to_string(version), now);
      migrate(*store.write);
    }
    store.read = open_for_reads(file);
    store.report.state = OpenReport::State::opened;
    return store;
  } catch (const SQLite::Exception& failure) {
    // Only corruption becomes Damaged. A lock or a full disk passes on as it is, or a sound file
    // would be moved aside for it.
    if (damage(failure)) throw Damaged{};
    throw;
  }
}

// Moves the damaged file aside with its -wal and -shm, and puts the newest
// sound backup (or an empty library) in its place.
OpenedStore replace_damaged(const fs::path& file, const fs::path& backups, Clock::time_point now) {
  const fs::path aside = with_suffix(file, ".corrupt-" + local_stamp(now));
  fs::rename(file, aside);
  // They take the same new stem, so the set stays together and no old -wal is left beside the new
  // file. A missing one is no error.
  for (const char* companion : {"-wal", "-shm"}) {
    std::error_code missing;
    fs::rename(with_suffix(file, companion), with_suffix(aside, companion), missing);
  }
  fs::path restored_from;
  for (const BackupInfo& backup : list_backups(backups)) {
    if (!sound_library_file(backup.file)) continue;
    create_library_from(file, backup.file);
    restored_from = backup.file;
    break;
  }
  if (restored_from.empty()) create_library(file);
  // Also migrates a backup of an older version. Damaged thrown from here reaches open_store's
  // outer handler, so the restoration is not tried twice.
  OpenedStore store = open_ours(file, backups, now);
  store.report.moved_aside = aside;
  store.report.restored_from = restored_from;
  const std::string aside_name = aside.filename().string();
  if (restored_from.empty()) {
    store.report.state = OpenReport::State::restored_none;
    store.report.message = "曲库文件已损坏，已移到 " + aside_name + "；没有可用的备份，曲库是空的";
    store.report.why = "it is moved aside as " + aside_name + "; with no backup to restore, it starts empty";
  } else {
    store.report.state = OpenReport::State::restored;
    store.report.message =
        "曲库文件已损坏，已移到 " + aside_name + "，并从备份 " + restored_from.filename().string() + " 恢复";
    store.report.why = "it is moved aside as " + aside_name + ", and " + restored_from.filename().string() +
                       " takes its place";
  }
  return store;
}

}  // namespace

FileKind classify_file(const fs::path& file) {
  std::error_code error;
  const auto status = fs::symlink_status(file, error);
  // Tested before `error`, which a missing file may set too.
  if (status.type() == fs::file_type::not_found) return FileKind::missing;
  if (error) return FileKind::not_regular;
  if (fs::is_symlink(status)) return FileKind::symlink;
  if (!fs::is_regular_file(status)) return FileKind::not_regular;
  if (fs::file_size(file, error) == 0 && !error) return FileKind::empty;
  std::FILE* stream = open_file(file, "rb");
  // A file that cannot be read counts as foreign and so is left alone.
  if (stream == nullptr) return FileKind::foreign;
  unsigned char header[100];
  const bool whole = std::fread(header, 1, sizeof header, stream) == sizeof header;
  std::fclose(stream);
  // Sixteen bytes: the fifteen characters and the literal's closing zero.
  if (!whole || std::memcmp(header, "SQLite format 3", 16) != 0) return FileKind::foreign;
  return big_endian(header + 68) == static_cast<std::uint32_t>(kApplicationId) ? FileKind::ours
                                                                               : FileKind::foreign;
}

void create_library(const fs::path& file) {
  const fs::path built = building_name(file);
  {
    // Closed at the end of this block, before the finished file is linked.
    SQLite::Database db(utf8_path(built), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    migrate(db);
  }
  link_into_place(built, file);
}

void create_library_from(const fs::path& file, const fs::path& source) {
  const fs::path built = building_name(file);
  {
    SQLite::Database from(utf8_path(source), SQLite::OPEN_READONLY);
    SQLite::Database db(utf8_path(built), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    copy_database(from, db);
    // In WAL mode content could stand in a separate -wal file, and only the one file is linked.
    db.exec("PRAGMA journal_mode = DELETE");
  }
  link_into_place(built, file);
}

OpenedStore open_store(const fs::path& file, const fs::path& backups, Clock::time_point now) {
  const std::string name = file.filename().string();
  try {
    fs::create_directories(file.parent_path());
    switch (classify_file(file)) {
      case FileKind::symlink:
        return refused("曲库文件 " + name + " 是一个链接：没有打开它，本次不保存任何更改",
                       "the library file is a symbolic link, left alone");
      case FileKind::not_regular:
      case FileKind::foreign:
        return refused("曲库文件 " + name + " 不是 Velmo 的曲库：没有打开它，本次不保存任何更改",
                       "the library file is not a Velmo library, left alone");
      case FileKind::missing:
        create_library(file);
        break;
      case FileKind::empty: {
        // Migrated in place, as link_into_place puts nothing over an existing name. OPEN_NOFOLLOW
        // refuses a link that has taken the file's place since it was classified.
        SQLite::Database db(utf8_path(file), SQLite::OPEN_READWRITE | SQLite::OPEN_NOFOLLOW);
        migrate(db);
        break;
      }
      case FileKind::ours: {
        try {
          return open_ours(file, backups, now);
        } catch (const Damaged&) {
          return replace_damaged(file, backups, now);
        }
      }
    }
    // Only a missing or empty file comes this far, the other kinds having returned, so the state
    // set by open_ours is replaced.
    OpenedStore store = open_ours(file, backups, now);
    store.report.state = OpenReport::State::created;
    return store;
  } catch (const Damaged&) {
    return refused("曲库文件 " + name + " 损坏，无法恢复：本次不保存任何更改", "the library file is damaged");
  } catch (const SQLite::Exception& failure) {
    return refused("无法打开曲库文件 " + name + "：" + why_failed(failure), why_failed(failure));
  } catch (const std::exception& failure) {
    return refused("无法打开曲库文件 " + name + "：" + failure.what(), failure.what());
  }
}

}  // namespace velmo::library
