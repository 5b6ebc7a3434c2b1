// Opening the library file and enforcing its state (OpenReport): only a file
// that is a Velmo library (SQLite's header and our application_id) is ever
// opened for writing; a symlink or any other file is refused and left as it
// is; a library that fails quick_check is moved aside and the newest sound
// backup put in its place; one of a newer version is only read; an older one
// is backed up, then migrated.
#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <memory>
#include <string>

#include "library/library.h"

namespace velmo::library {

enum class FileKind {
  missing,
  empty,        // no bytes: nothing to lose, made a library in place
  symlink,      // refused: the library would be written wherever it points
  not_regular,  // a folder, a device
  foreign,      // not SQLite, or SQLite without our application_id
  ours,
};
// From the file's own first 100 bytes, without SQLite: a damaged library
// still shows its header, and a foreign file is never opened by SQLite.
FileKind classify_file(const std::filesystem::path& file);

struct OpenedStore {
  OpenReport report;
  std::unique_ptr<SQLite::Database> write;  // null when every change is refused
  std::unique_ptr<SQLite::Database> read;
  std::string refusal;  // why each change is refused, when write is null
};

// Never throws: a file that cannot be used gives an empty library in memory.
OpenedStore open_store(const std::filesystem::path& file, const std::filesystem::path& backups,
                       Clock::time_point now = Clock::now());

// A new, empty library at `file`, whole or not at all: built under a name
// of its own in rollback mode (so that its header holds the application id
// before the file appears) and linked into place only if nothing stands
// there. Throws on failure.
void create_library(const std::filesystem::path& file);
// The same, with `source`'s contents (a backup) instead of an empty one.
void create_library_from(const std::filesystem::path& file, const std::filesystem::path& source);

}  // namespace velmo::library
