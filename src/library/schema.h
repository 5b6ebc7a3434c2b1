// The library file's tables, one numbered step per version. The version is
// the file's PRAGMA user_version; PRAGMA application_id marks the file as a
// Velmo library.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>

namespace velmo::library {

// "Vlmo", the bytes of SQLite's header at offset 68.
inline constexpr std::int32_t kApplicationId = 0x566c6d6f;
// The version this player writes. A file of a higher one is only read.
inline constexpr int kSchemaVersion = 2;

int schema_version(SQLite::Database& db);

// Brings the file from its version to kSchemaVersion in one transaction
// (BEGIN IMMEDIATE: the version is read again under the write lock, so that
// two players starting at once migrate it once). Throws on failure, the file
// as it was.
void migrate(SQLite::Database& db);

}  // namespace velmo::library
