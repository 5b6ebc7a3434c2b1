/*
 * Applies a change to the library's tables, whole or not at all. apply_change begins an immediate
 * transaction and visits the change with Apply, whose handlers check it against the tables as they
 * stand under the lock and then write. A failed check throws Refused, which bypasses the commit,
 * so the rollback undoes what was written before it. Handlers that insert entries call keep_track
 * first, since an entry's track needs its record; those that delete entries end with
 * forget_unlisted_tracks.
 */
#include "library/operations.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "library/connection.h"
#include "library/positions.h"
#include "library/reads.h"

namespace velmo::library {
namespace {

// A change that the file as it is refuses (its list gone, a name taken).
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void insert_entry(SQLite::Database& db, ListId list, EntryId id, const std::string& track,
                  std::int64_t position, Clock::time_point added) {
  SQLite::Statement insert(db,
                           "INSERT INTO entries (id, list, track, position, added) VALUES (?, ?, ?, ?, ?)");
  insert.bind(1, id);
  insert.bind(2, list);
  insert.bind(3, track);
  insert.bind(4, position);
  insert.bind(5, to_millis(added));
  insert.exec();
}

bool entry_exists(SQLite::Database& db, EntryId id) {
  SQLite::Statement query(db, "SELECT 1 FROM entries WHERE id = ?");
  query.bind(1, id);
  return query.executeStep();
}

std::optional<ListKind> kind_of(SQLite::Database& db, ListId list) {
  SQLite::Statement query(db, "SELECT kind FROM lists WHERE id = ?");
  query.bind(1, list);
  if (!query.executeStep()) return std::nullopt;
  return list_kind_named(query.getColumn(0).getString());
}

void require_list(SQLite::Database& db, ListId list) {
  if (!kind_of(db, list)) throw Refused("the list is gone");
}

void require_own_list(SQLite::Database& db, ListId list) {
  const auto kind = kind_of(db, list);
  if (!kind) throw Refused("the list is gone");
  if (*kind != ListKind::own)
    throw Refused("the favourites, the queue and the history cannot be renamed or deleted");
}

// The schema's NOT NULL lets an empty id through, and tracks without one would then all share a
// single record.
void require_track(const TrackRecord& track) {
  if (track.id.empty()) throw Refused("a track without an id");
}

// Reads the lists under the transaction's lock, so a name another player has just taken is seen.
// `renaming` exempts the list itself, which may be given its own name again.
void check_name(SQLite::Database& db, const std::string& name, std::optional<ListId> renaming) {
  const std::string why = check_list_name(name, read_lists(db), renaming);
  if (!why.empty()) throw Refused(why);
}

void remove_track_from(SQLite::Database& db, ListId list, const std::string& track) {
  SQLite::Statement remove(db, "DELETE FROM entries WHERE list = ? AND track = ?");
  remove.bind(1, list);
  remove.bind(2, track);
  remove.exec();
}

struct Apply {
  SQLite::Database& db;
  Clock::time_point now;

  void operator()(const SetFavourite& change) {
    require_track(change.track);
    if (!change.favourite) {
      remove_track_from(db, kFavourites, change.track.id);
      forget_unlisted_tracks(db);
      return;
    }
    // Written before the check below, so that a track which is a favourite already gets its newest
    // record while its entry keeps its place and time.
    keep_track(db, change.track);
    if (read_is_favourite(db, change.track.id)) return;
    insert_entry(db, kFavourites, new_entry_id(), change.track.id, make_room(db, kFavourites, 0, 1), now);
  }

  void operator()(const CreateList& change) {
    if (change.id <= kHistory) throw Refused("a list id that is not an own list's");
    if (kind_of(db, change.id)) throw Refused("a list of that id exists already");
    check_name(db, change.name, std::nullopt);
    // The new list goes last: after the fixed three at 0, 1 and 2, the first own list gets 3. The
    // fallback 2 counts only for a table without rows.
    SQLite::Statement insert(db,
                             "INSERT INTO lists (id, kind, name, position) VALUES "
                             "(?, 'own', ?, (SELECT coalesce(max(position), 2) + 1 FROM lists))");
    insert.bind(1, change.id);
    insert.bind(2, list_name_as_kept(change.name));
    insert.exec();
  }

  void operator()(const RenameList& change) {
    require_own_list(db, change.id);
    check_name(db, change.name, change.id);
    SQLite::Statement rename(db, "UPDATE lists SET name = ? WHERE id = ?");
    rename.bind(1, list_name_as_kept(change.name));
    rename.bind(2, change.id);
    rename.exec();
  }

  void operator()(const DeleteList& change) {
    require_own_list(db, change.id);
    SQLite::Statement remove(db, "DELETE FROM lists WHERE id = ?");
    remove.bind(1, change.id);
    remove.exec();
    // The list's entries go by the schema's ON DELETE CASCADE, which needs foreign keys switched
    // on for the connection.
    forget_unlisted_tracks(db);
  }

  void operator()(const AddEntries& change) {
    require_list(db, change.list);
    std::vector<const Entry*> adding;
    // Sorted out before make_room, so that room is made for just the entries to be written: of
    // three with one there already, two positions.
    for (const Entry& entry : change.entries) {
      require_track(entry.track);
      // An entry written already (the change sent twice, an import again).
      if (entry.id > 0 && entry_exists(db, entry.id)) continue;
      adding.push_back(&entry);
    }
    if (adding.empty()) return;
    std::int64_t position = make_room(db, change.list, change.at, adding.size());
    for (const Entry* entry : adding) {
      keep_track(db, entry->track);
      const auto added = entry->added == Clock::time_point{} ? now : entry->added;
      insert_entry(db, change.list, entry->id > 0 ? entry->id : new_entry_id(), entry->track.id, position++,
                   added);
    }
  }

  void operator()(const RemoveEntries& change) {
    // Both ids must match, so an entry that is gone or stands in another list is passed over
    // without a refusal.
    SQLite::Statement remove(db, "DELETE FROM entries WHERE list = ? AND id = ?");
    for (const EntryId entry : change.entries) {
      remove.bind(1, change.list);
      remove.bind(2, entry);
      remove.exec();
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      remove.reset();
    }
    forget_unlisted_tracks(db);
  }

  void operator()(const MoveEntry& change) {
    SQLite::Statement query(db, "SELECT 1 FROM entries WHERE id = ? AND list = ?");
    query.bind(1, change.entry);
    query.bind(2, change.list);
    if (!query.executeStep()) throw Refused("the entry is no longer in the list");
    // The index counts the list without the moved entry. With A, B, C at 0, 1, 2, moving A to
    // index 1 finds C at 2, shifts it to 3 and gives A the 2: B, A, C.
    const std::int64_t position = make_room(db, change.list, change.to, 1, change.entry);
    SQLite::Statement move(db, "UPDATE entries SET position = ? WHERE id = ?");
    move.bind(1, position);
    move.bind(2, change.entry);
    move.exec();
  }

  void operator()(const ClearList& change) {
    require_list(db, change.list);
    SQLite::Statement clear(db, "DELETE FROM entries WHERE list = ?");
    clear.bind(1, change.list);
    clear.exec();
    forget_unlisted_tracks(db);
  }

  // The track's earlier entries go first, so the history holds it once, at the top.
  // forget_unlisted_tracks has to stay last: run between the removal and the insertion, it could
  // delete the record just kept.
  void operator()(const RecordPlay& change) {
    require_track(change.track);
    keep_track(db, change.track);
    remove_track_from(db, kHistory, change.track.id);
    insert_entry(db, kHistory, new_entry_id(), change.track.id, make_room(db, kHistory, 0, 1), change.at);
    keep_first_entries(db, kHistory, kHistoryKept);
    forget_unlisted_tracks(db);
  }

  void operator()(const RecordSearch& change) {
    const std::string keyword = list_name_as_kept(change.keyword);
    if (keyword.empty()) throw Refused("an empty keyword");
    // The keyword is the primary key, so a repeated search replaces its old row and takes the
    // highest position. With a at 1 and b at 2, searching a again puts it at 3.
    SQLite::Statement record(db,
                             "INSERT OR REPLACE INTO searches (keyword, position) "
                             "VALUES (?, (SELECT coalesce(max(position), 0) + 1 FROM searches))");
    record.bind(1, keyword);
    record.exec();
    SQLite::Statement trim(db,
                           "DELETE FROM searches WHERE keyword NOT IN "
                           "(SELECT keyword FROM searches ORDER BY position DESC LIMIT ?)");
    trim.bind(1, static_cast<std::int64_t>(kSearchesKept));
    trim.exec();
  }

  void operator()(const RemoveSearch& change) {
    SQLite::Statement remove(db, "DELETE FROM searches WHERE keyword = ?");
    // Trimmed as RecordSearch stores it, or the key would not match.
    remove.bind(1, list_name_as_kept(change.keyword));
    remove.exec();
  }

  void operator()(const ClearSearches&) { db.exec("DELETE FROM searches"); }
};

}  // namespace

// An existing row is updated in place, so the entries naming it are untouched. Empty fields
// overwrite too: nothing of the old record is merged in.
void keep_track(SQLite::Database& db, const TrackRecord& track) {
  SQLite::Statement upsert(
      db,
      "INSERT INTO tracks (id, title, artist, album, duration, cover, formats) "
      "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
      "title = excluded.title, artist = excluded.artist, album = excluded.album, "
      "duration = excluded.duration, cover = excluded.cover, formats = excluded.formats");
  upsert.bind(1, track.id);
  upsert.bind(2, track.title);
  upsert.bind(3, track.artist);
  upsert.bind(4, track.album);
  if (track.duration_seconds) {
    upsert.bind(5, *track.duration_seconds);
  } else {
    // Binds NULL for an unknown length, which also clears one known before.
    upsert.bind(5);
  }
  upsert.bind(6, track.cover);
  upsert.bind(7, track.formats);
  upsert.exec();
}

// Orders by position and then id, as read_entries does. With positions -2, -1 and 0 and `kept` 2,
// the entry at 0 goes. The tracks' records are left to the caller.
void keep_first_entries(SQLite::Database& db, ListId list, std::size_t kept) {
  SQLite::Statement trim(db,
                         "DELETE FROM entries WHERE list = ?1 AND id NOT IN "
                         "(SELECT id FROM entries WHERE list = ?1 ORDER BY position, id LIMIT ?2)");
  trim.bind(1, list);
  trim.bind(2, static_cast<std::int64_t>(kept));
  trim.exec();
}

void forget_unlisted_tracks(SQLite::Database& db) {
  db.exec("DELETE FROM tracks WHERE NOT EXISTS (SELECT 1 FROM entries e WHERE e.track = tracks.id)");
}

Outcome apply_change(SQLite::Database& db, const Change& change, Clock::time_point now) {
  try {
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Caught while the transaction stands: its rollback would leave the
    // connection's system error (a full disk's) behind.
    try {
      std::visit(Apply{db, now}, change);
      // Inside the inner try, since the commit itself can fail, on a full disk for instance.
      transaction.commit();
      return {true, {}};
    } catch (const SQLite::Exception& failure) {
      const int system_error = errno;
      return {false, why_failed(failure, system_error)};
    }
  } catch (const Refused& refused) {
    return {false, refused.what()};
  } catch (const SQLite::Exception& failure) {
    const int system_error = errno;
    return {false, why_failed(failure, system_error)};
  } catch (const std::exception& failure) {
    return {false, failure.what()};
  }
}

}  // namespace velmo::library
