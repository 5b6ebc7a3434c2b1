/*
 * Turns an index in a list into a stored position and frees room there. make_room goes below the
 * lowest position for index 0, shifts entries for an index inside the list, and otherwise goes
 * past the highest. Only the order of positions counts, so negative ones and gaps are fine. The
 * caller's transaction has to span this and the write that uses the result.
 */
#include "library/positions.h"

#include <SQLiteCpp/Statement.h>

namespace velmo::library {
namespace {

// The position of the entry at index `at`, if there is one.
std::optional<std::int64_t> position_at(SQLite::Database& db, ListId list, std::size_t at,
                                        EntryId leaving_out) {
  SQLite::Statement query(db,
                          "SELECT position FROM entries WHERE list = ? AND id <> ? "
                          "ORDER BY position, id LIMIT 1 OFFSET ?");
  query.bind(1, list);
  query.bind(2, leaving_out);
  query.bind(3, static_cast<std::int64_t>(at));
  if (!query.executeStep()) return std::nullopt;
  return query.getColumn(0).getInt64();
}

std::optional<std::int64_t> extreme(SQLite::Database& db, const char* function, ListId list,
                                    EntryId leaving_out) {
  // An aggregate over no rows still yields one row, holding NULL. `function` becomes part of the
  // SQL text, so it must be a fixed word from the code.
  SQLite::Statement query(
      db, std::string("SELECT ") + function + "(position) FROM entries WHERE list = ? AND id <> ?");
  query.bind(1, list);
  query.bind(2, leaving_out);
  query.executeStep();
  if (query.getColumn(0).isNull()) return std::nullopt;
  return query.getColumn(0).getInt64();
}

}  // namespace

std::int64_t make_room(SQLite::Database& db, ListId list, std::optional<std::size_t> at, std::size_t count,
                       std::optional<EntryId> leaving_out) {
  const EntryId left_out = leaving_out.value_or(0);
  const auto n = static_cast<std::int64_t>(count);
  // The top of a list (the history's, the favourites', "play next") takes
  // no entry's move: positions below the first's.
  if (at == std::size_t{0}) {
    // With the first at 0 and three to add, the result is -3, leaving -3, -2 and -1 free.
    const auto first = extreme(db, "MIN", list, left_out);
    return first ? *first - n : 0;
  }
  if (at) {
    if (const auto position = position_at(db, list, *at, left_out)) {
      // With positions 0, 1, 2, index 1 and a count of 2, the entries at 1 and 2 move to 3 and 4,
      // and 1 is returned.
      SQLite::Statement shift(db,
                              "UPDATE entries SET position = position + ? "
                              "WHERE list = ? AND position >= ? AND id <> ?");
      shift.bind(1, n);
      shift.bind(2, list);
      shift.bind(3, *position);
      shift.bind(4, left_out);
      shift.exec();
      return *position;
    }
  }
  const auto last = extreme(db, "MAX", list, left_out);
  return last ? *last + 1 : 0;
}

}  // namespace velmo::library
