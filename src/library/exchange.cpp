/*
 * Turns lists into JSON or .m3u8 text, and merges such JSON back into the library in two stages.
 * read_exchange_json checks the text against the limits and builds an ImportDocument without
 * touching a database; write_import then adds it inside a single transaction. Refusals travel
 * along as lines of text: a wrong list or entry adds its line and the rest goes on, while a fault
 * in the document as a whole leaves `readable` false, and write_import then writes nothing. Each
 * list carries its place in the document, so that both stages name it alike.
 */
#include "library/exchange.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

#include "library/connection.h"
#include "library/operations.h"
#include "library/positions.h"
#include "library/reads.h"

namespace velmo::library {
namespace {

using nlohmann::json;

// The deepest nesting of arrays and objects, read without parsing: the
// parser is given no document deeper than the format's.
std::size_t nesting_depth(std::string_view text) {
  // Brackets inside strings do not count: {"a":["[["]} has depth 2. A stray closing bracket at
  // depth 0 is ignored, as the unsigned counter would wrap; whether the brackets match is left to
  // the parser.
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// A text member: missing is empty; any other type, or too long, is refused.
bool text_member(const json& object, const char* name, std::string& into, std::string& why) {
  const auto found = object.find(name);
  // `into` keeps what the caller put there, which is how a list without a kind stays "own" in
  // read_list.
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) {
    why = std::string("its ") + name + " is not text";
    return false;
  }
  into = found->get<std::string>();
  if (into.size() > kImportLongestText) {
    why = std::string("its ") + name + " is longer than " + std::to_string(kImportLongestText) + " bytes";
    return false;
  }
  return true;
}

bool integer_member(const json& object, const char* name, std::int64_t lowest, std::int64_t highest,
                    std::optional<std::int64_t>& into, std::string& why) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return true;
  // The order matters: the parser holds non-negative numbers as unsigned, and one past INT64_MAX
  // would wrap when read as signed (18446744073709551615 to -1), so it is caught before the range
  // is tested. A number written 3.0 is a float and is refused too.
  if (!found->is_number_integer() ||
      (found->is_number_unsigned() && found->get<std::uint64_t>() > INT64_MAX) ||
      found->get<std::int64_t>() < lowest || found->get<std::int64_t>() > highest) {
    why = std::string("its ") + name + " is not a whole number from " + std::to_string(lowest) + " to " +
          std::to_string(highest);
    return false;
  }
  into = found->get<std::int64_t>();
  return true;
}

// One entry, or why it is refused.
std::optional<Entry> read_entry(const json& item, Clock::time_point now, std::string& why) {
  if (!item.is_object()) {
    why = "it is not an object";
    return std::nullopt;
  }
  Entry entry;
  TrackRecord& track = entry.track;
  const auto id = item.find("id");
  // 42 and "42" give the same id. A negative number, a fraction or another type leaves the id
  // empty, which the check below refuses.
  if (id != item.end() && id->is_number_unsigned()) {
    track.id = std::to_string(id->get<std::uint64_t>());
  } else if (id != item.end() && id->is_string()) {
    track.id = id->get<std::string>();
  }
  if (track.id.empty() || track.id.size() > 64) {
    why = "it has no track id (text or a number)";
    return std::nullopt;
  }
  std::optional<std::int64_t> duration, added;
  // The first member that fails ends the chain, so `why` names that one. The bound on "added" is
  // in milliseconds: multiplied by 1,000,000 it still fits 64 bits, so from_millis cannot overflow
  // on a clock that counts nanoseconds.
  if (!text_member(item, "title", track.title, why) || !text_member(item, "artist", track.artist, why) ||
      !text_member(item, "album", track.album, why) || !text_member(item, "cover", track.cover, why) ||
      !text_member(item, "formats", track.formats, why) ||
      !integer_member(item, "duration", 0, 7 * 24 * 3600, duration, why) ||
      !integer_member(item, "added", 0, INT64_MAX / 1'000'000, added, why)) {
    return std::nullopt;
  }
  if (duration) track.duration_seconds = static_cast<int>(*duration);
  entry.added = added ? from_millis(*added) : now;
  return entry;
}

std::optional<ListContents> read_list(const json& item, std::size_t number, Clock::time_point now,
                                      std::vector<std::string>& refused) {
  const std::string where = "list " + std::to_string(number);
  if (!item.is_object()) {
    refused.push_back(where + ": it is not an object");
    return std::nullopt;
  }
  ListContents list;
  std::string kind = "own", why;
  if (!text_member(item, "kind", kind, why) || !text_member(item, "name", list.info.name, why)) {
    refused.push_back(where + ": " + why);
    return std::nullopt;
  }
  list.info.kind = list_kind_named(kind);
  // Turning the kind back into its name and comparing refuses a word that list_kind_named does not
  // know, instead of filing the list under whatever kind it returned.
  if (list_kind_name(list.info.kind) != kind) {
    refused.push_back(where + ": its kind is none of favourites, queue, history, own");
    return std::nullopt;
  }
  const auto entries = item.find("entries");
  if (entries != item.end() && !entries->is_array()) {
    refused.push_back(where + ": its entries are not an array");
    return std::nullopt;
  }
  // A list without the member is good and empty; "entries": null was refused above, since null is
  // no array.
  if (entries == item.end()) return list;
  std::size_t entry_number = 0;
  for (const json& element : *entries) {
    // Refused entries are counted too, so the number in a message is the entry's place in the
    // document.
    ++entry_number;
    if (auto entry = read_entry(element, now, why)) {
      list.entries.push_back(std::move(*entry));
    } else {
      refused.push_back(where + ", entry " + std::to_string(entry_number) + ": " + why);
    }
  }
  return list;
}

std::size_t entries_in(const json& lists) {
  std::size_t count = 0;
  // Counts the raw elements, good or bad, before read_list builds anything from them, so the limit
  // bounds the work as well as the result.
  for (const json& list : lists) {
    if (!list.is_object()) continue;
    const auto entries = list.find("entries");
    if (entries != list.end() && entries->is_array()) count += entries->size();
  }
  return count;
}

ImportDocument refused_whole(std::string why) {
  ImportDocument document;
  document.refused.push_back(std::move(why));
  return document;
}

// The list an imported one goes into: a fixed one, an own list of the same
// name, or a new one.
ListId target_list(SQLite::Database& db, const ListContents& list) {
  switch (list.info.kind) {
    case ListKind::favourites:
      return kFavourites;
    case ListKind::queue:
      return kQueue;
    case ListKind::history:
      return kHistory;
    case ListKind::own:
      break;
  }
  const std::string name = list_name_as_kept(list.info.name);
  // Read afresh for each imported list: when two in one document share a new name, the first
  // creates it and the second finds it here.
  const std::vector<ListInfo> lists = read_lists(db);
  for (const ListInfo& own : lists) {
    if (own.kind == ListKind::own && own.name == name) return own.id;
  }
  const std::string why = check_list_name(name, lists);
  // Thrown before anything is inserted for this list, so write_import can refuse it alone and
  // carry on in the same transaction.
  if (!why.empty()) throw std::invalid_argument(why);
  const ListId id = new_list_id();
  // The new list goes last: after a highest position of 5 it gets 6, and in an empty table 3.
  SQLite::Statement insert(db,
                           "INSERT INTO lists (id, kind, name, position) VALUES "
                           "(?, 'own', ?, (SELECT coalesce(max(position), 2) + 1 FROM lists))");
  insert.bind(1, id);
  insert.bind(2, name);
  insert.exec();
  return id;
}

std::set<std::string> tracks_in(SQLite::Database& db, ListId list) {
  SQLite::Statement query(db, "SELECT track FROM entries WHERE list = ?");
  query.bind(1, list);
  std::set<std::string> tracks;
  while (query.executeStep()) tracks.insert(query.getColumn(0).getString());
  return tracks;
}

}  // namespace

std::string write_exchange_json(const std::vector<ListContents>& lists) {
  json document = {{"format", kExchangeFormat}, {"lists", json::array()}};
  for (const ListContents& list : lists) {
    json entries = json::array();
    for (const Entry& entry : list.entries) {
      const TrackRecord& track = entry.track;
      // An unknown duration is written as null, which integer_member reads back as missing. Entry
      // ids are left out, as an import gives new ones.
      entries.push_back({{"id", track.id},
                         {"title", track.title},
                         {"artist", track.artist},
                         {"album", track.album},
                         {"duration", track.duration_seconds ? json(*track.duration_seconds) : json()},
                         {"cover", track.cover},
                         {"formats", track.formats},
                         {"added", to_millis(entry.added)}});
    }
    json item = {{"kind", list_kind_name(list.info.kind)}, {"entries", std::move(entries)}};
    // The fixed lists are known by their kind alone; target_list looks for an own one by this
    // name.
    if (list.info.kind == ListKind::own) item["name"] = list.info.name;
    document["lists"].push_back(std::move(item));
  }
  // Text that is not UTF-8 (never written by the player) is replaced, not thrown on.
  return document.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

std::string write_m3u8(const std::vector<Entry>& entries) {
  // A location line for each: the file name the player saves the track
  // under, as the plain title and artist make it.
  const auto file_name = [](std::string name) {
    for (char& c : name) {
      // The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be
      // negative there, thus below 0x20, and be replaced.
      if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    return name;
  };
  const auto one_line = [](std::string text) {
    for (char& c : text) {
      // A line break in a title would start a new line of the playlist.
      if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
  };
  std::string text = "#EXTM3U\n";
  for (const Entry& entry : entries) {
    const TrackRecord& track = entry.track;
    // "Song" by "AC/DC", 200 seconds long, gives "#EXTINF:200,AC/DC - Song" and then
    // "Song-AC_DC.mp3"; an unknown duration is written as -1.
    text += "#EXTINF:" + std::to_string(track.duration_seconds.value_or(-1)) + "," +
            one_line(track.artist + " - " + track.title) + "\n";
    text += file_name(track.title + "-" + track.artist + ".mp3") + "\n";
  }
  return text;
}

ImportDocument read_exchange_json(std::string_view text, Clock::time_point now) {
  if (text.size() > kImportMostBytes) return refused_whole("the document is larger than 8 MiB");
  if (nesting_depth(text) > kImportMostDepth) return refused_whole("the document is nested too deeply");
  // With the last argument false, bad JSON comes back as a discarded value instead of an
  // exception.
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) return refused_whole("the document is not JSON");
  if (!document.is_object()) return refused_whole("the document is not a JSON object");
  const auto format = document.find("format");
  if (format == document.end() || !format->is_number_integer()) {
    return refused_whole("the document names no format");
  }
  if (*format != kExchangeFormat) {
    return refused_whole("the document's format " + format->dump() + " is not known (this Velmo reads 1)");
  }
  const auto lists = document.find("lists");
  if (lists == document.end() || !lists->is_array()) return refused_whole("the document holds no lists");
  if (lists->size() > kImportMostLists) return refused_whole("the document holds more than 1000 lists");
  if (entries_in(*lists) > kImportMostEntries)
    return refused_whole("the document holds more than 100000 entries");
  ImportDocument read;
  read.readable = true;
  std::size_t number = 0;
  for (const json& item : *lists) {
    // The number rises for refused lists too, and both vectors grow together: when the second of
    // three is refused, `numbers` is 1, 3.
    if (auto list = read_list(item, ++number, now, read.refused)) {
      read.lists.push_back(std::move(*list));
      read.numbers.push_back(number);
    }
  }
  return read;
}

Library::ImportReport write_import(SQLite::Database& db, const ImportDocument& document) {
  Library::ImportReport report;
  report.refused = document.refused;
  if (!document.readable) return report;
  // `report` keeps only what reading refused and is returned if the transaction fails; the counts
  // gathered in `counted` hold only once it has committed.
  Library::ImportReport counted = report;
  try {
    // IMMEDIATE takes the write lock at the start, so no other process can add entries between the
    // duplicate check and the inserts. An exception that leaves this block rolls everything back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (std::size_t k = 0; k < document.lists.size(); ++k) {
      const ListContents& list = document.lists[k];
      ListId target = 0;
      try {
        target = target_list(db, list);
      } catch (const std::invalid_argument& why) {
        counted.refused.push_back("list " + std::to_string(document.numbers[k]) + ": " + why.what());
        continue;
      }
      ++counted.lists;
      std::set<std::string> present = tracks_in(db, target);
      std::vector<const Entry*> adding;
      for (const Entry& entry : list.entries) {
        // The insert both tests and remembers, so repeats within the document are caught as well:
        // importing A, B, B into a list that holds A adds one B and counts two duplicates.
        if (!present.insert(entry.track.id).second) {
          ++counted.duplicates;
          continue;
        }
        adding.push_back(&entry);
      }
      // make_room needs the final count, hence the separate pass above. The entries take
      // consecutive positions from the one it returns: 7, 8, 9 for three entries from 7.
      std::int64_t position = make_room(db, target, std::nullopt, adding.size());
      SQLite::Statement insert(
          db, "INSERT INTO entries (id, list, track, position, added) VALUES (?, ?, ?, ?, ?)");
      for (const Entry* entry : adding) {
        keep_track(db, entry->track);
        insert.bind(1, new_entry_id());
        insert.bind(2, target);
        insert.bind(3, entry->track.id);
        insert.bind(4, position++);
        insert.bind(5, to_millis(entry->added));
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
      }
      counted.entries += adding.size();
    }
    // Trimming comes first, since an entry dropped from the history can leave its track in no
    // list.
    keep_first_entries(db, kHistory, kHistoryKept);
    forget_unlisted_tracks(db);
    transaction.commit();
    // Set only after the commit has returned; one that throws goes to the handler, whose report
    // still says nothing was written.
    counted.written = true;
    return counted;
  } catch (const SQLite::Exception& failure) {
    const int system_error = errno;
    report.refused.push_back(why_failed(failure, system_error));
    return report;
  }
}

}  // namespace velmo::library
