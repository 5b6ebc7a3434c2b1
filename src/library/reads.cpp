/*
 * Reads lists, entries and searches into the library's structs, one query a function. The writes
 * use some of these inside their transactions, for the name check and the favourite check, so they
 * see the tables as they are under the lock. Entries are ordered by position and then id, the same
 * order in which positions.cpp counts an index; the two have to agree, or a change would land on
 * another row than the one shown.
 */
#include "library/reads.h"

#include <SQLiteCpp/Statement.h>

#include "library/connection.h"

namespace velmo::library {

// Any other text counts as own; the schema's CHECK keeps stored kinds to the four names.
ListKind list_kind_named(const std::string& kind) {
  if (kind == "favourites") return ListKind::favourites;
  if (kind == "queue") return ListKind::queue;
  if (kind == "history") return ListKind::history;
  return ListKind::own;
}

const char* list_kind_name(ListKind kind) {
  switch (kind) {
    case ListKind::favourites:
      return "favourites";
    case ListKind::queue:
      return "queue";
    case ListKind::history:
      return "history";
    case ListKind::own:
      break;
  }
  return "own";
}

std::vector<ListInfo> read_lists(SQLite::Database& db) {
  // The comparison gives 0 for the fixed lists and 1 for own ones, so the fixed ones come first
  // whatever their positions. The counting subquery gives 0 for an empty list.
  SQLite::Statement query(db,
                          "SELECT l.id, l.kind, l.name, (SELECT count(*) FROM entries e WHERE e.list = l.id) "
                          "FROM lists l ORDER BY l.kind = 'own', l.position, l.id");
  std::vector<ListInfo> lists;
  while (query.executeStep()) {
    lists.push_back({query.getColumn(0).getInt64(), list_kind_named(query.getColumn(1).getString()),
                     query.getColumn(2).getString(),
                     static_cast<std::size_t>(query.getColumn(3).getInt64())});
  }
  return lists;
}

std::vector<Entry> read_entries(SQLite::Database& db, ListId list) {
  SQLite::Statement query(
      db,
      "SELECT e.id, t.id, t.title, t.artist, t.album, t.duration, t.cover, t.formats, e.added "
      "FROM entries e JOIN tracks t ON t.id = e.track "
      "WHERE e.list = ? ORDER BY e.position, e.id");
  query.bind(1, list);
  std::vector<Entry> entries;
  while (query.executeStep()) {
    Entry& entry = entries.emplace_back();
    entry.id = query.getColumn(0).getInt64();
    TrackRecord& track = entry.track;
    track.id = query.getColumn(1).getString();
    track.title = query.getColumn(2).getString();
    track.artist = query.getColumn(3).getString();
    track.album = query.getColumn(4).getString();
    // NULL leaves the duration empty, which keeps an unknown length apart from 0.
    if (!query.getColumn(5).isNull()) track.duration_seconds = query.getColumn(5).getInt();
    track.cover = query.getColumn(6).getString();
    track.formats = query.getColumn(7).getString();
    entry.added = from_millis(query.getColumn(8).getInt64());
  }
  return entries;
}

std::vector<std::string> read_searches(SQLite::Database& db) {
  // RecordSearch gives the latest keyword the highest position, so the newest comes first.
  SQLite::Statement query(db, "SELECT keyword FROM searches ORDER BY position DESC");
  std::vector<std::string> keywords;
  while (query.executeStep()) keywords.push_back(query.getColumn(0).getString());
  return keywords;
}

bool read_is_favourite(SQLite::Database& db, const std::string& track_id) {
  SQLite::Statement query(db, "SELECT 1 FROM entries WHERE track = ? AND list = ? LIMIT 1");
  query.bind(1, track_id);
  query.bind(2, kFavourites);
  return query.executeStep();
}

}  // namespace velmo::library
