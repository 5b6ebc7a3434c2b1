// The reads, each one query over a connection.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

#include "library/library.h"

namespace velmo::library {

std::vector<ListInfo> read_lists(SQLite::Database& db);
// In list order; a list that does not exist gives an empty vector.
std::vector<Entry> read_entries(SQLite::Database& db, ListId list);
std::vector<std::string> read_searches(SQLite::Database& db);
bool read_is_favourite(SQLite::Database& db, const std::string& track_id);

// These two must stay in step with each other and with the schema's CHECK.
ListKind list_kind_named(const std::string& kind);
const char* list_kind_name(ListKind kind);

}  // namespace velmo::library
