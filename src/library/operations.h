// The changes, each a plain function over the write connection and one
// transaction (BEGIN IMMEDIATE, so that a second player's change waits for
// the lock instead of failing half-way). Each is stated as what it means (add
// entry X before index p, move entry E, this track played) and resolved
// against the file as it is under the lock: two players changing the same
// list lose neither's change.
#pragma once

#include <SQLiteCpp/Database.h>

#include "library/library.h"

namespace velmo::library {

// Written, or refused with why and rolled back. Never throws.
Outcome apply_change(SQLite::Database& db, const Change& change, Clock::time_point now = Clock::now());

// Writes `track`'s record (the newest wins); within a transaction.
void keep_track(SQLite::Database& db, const TrackRecord& track);
// Keeps the first `kept` entries of `list`; within a transaction.
void keep_first_entries(SQLite::Database& db, ListId list, std::size_t kept);
// Removes the records no entry names any more; within a transaction.
void forget_unlisted_tracks(SQLite::Database& db);

}  // namespace velmo::library
