#include "library/schema.h"

#include <SQLiteCpp/Transaction.h>

#include <string>

namespace velmo::library {
namespace {

// Version 1: tracks by the service's id, the lists (the fixed three first)
// and their entries. A step is never changed once released: the test of
// every earlier version builds its files from a frozen copy of this text.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE tracks (
  id TEXT PRIMARY KEY NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  artist TEXT NOT NULL DEFAULT '',
  album TEXT NOT NULL DEFAULT '',
  duration INTEGER,
  cover TEXT NOT NULL DEFAULT '',
  formats TEXT NOT NULL DEFAULT ''
) WITHOUT ROWID;
CREATE TABLE lists (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('favourites', 'queue', 'history', 'own')),
  name TEXT NOT NULL DEFAULT '',
  position INTEGER NOT NULL
);
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  list INTEGER NOT NULL REFERENCES lists(id) ON DELETE CASCADE,
  track TEXT NOT NULL REFERENCES tracks(id),
  position INTEGER NOT NULL,
  added INTEGER NOT NULL
);
CREATE INDEX entries_in_order ON entries(list, position);
INSERT INTO lists (id, kind, name, position) VALUES
  (1, 'favourites', '', 0), (2, 'queue', '', 1), (3, 'history', '', 2);
)sql";

// Version 2: the search history, and entries found by their track (is it a
// favourite, its earlier play, whether a track is still listed anywhere).
constexpr const char* kVersion2 = R"sql(
CREATE TABLE searches (
  keyword TEXT PRIMARY KEY NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX entries_by_track ON entries(track, list);
)sql";

constexpr const char* kSteps[kSchemaVersion] = {kVersion1, kVersion2};

}  // namespace

int schema_version(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

void migrate(SQLite::Database& db) {
  SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
  const int from = schema_version(db);
  if (from >= kSchemaVersion) return;
  for (int version = from + 1; version <= kSchemaVersion; ++version) db.exec(kSteps[version - 1]);
  db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  transaction.commit();
}

}  // namespace velmo::library
