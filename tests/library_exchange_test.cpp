// Export and import: a document that reads back as it was written, and
// hostile documents refused whole or item by item, the library as it was.
#include <gtest/gtest.h>

#include "library/exchange.h"
#include "library_fixture.h"

namespace velmo::library {
namespace {

using testing::entry;
using testing::ids_of;
using testing::track;
using testing::write;

// A library with something in every kind of list.
void fill(Library& library) {
  library.change(SetFavourite{track("a")});
  library.change(SetFavourite{track("b")});
  library.change(AddEntries{kQueue, {entry("c")}, {}});
  library.change(RecordPlay{track("d"), Clock::time_point(std::chrono::seconds(5))});
  library.change(CreateList{100, "晚上听"});
  // The awkward entry: a line break, quotes and Chinese in the title exercise JSON escaping and
  // the one-line form of the playlist, and the unset duration has to survive as unset, not as 0.
  Entry odd = entry("e");
  odd.track.title = "line\nbreak \"quoted\" 周杰伦";
  odd.track.duration_seconds.reset();
  library.change(AddEntries{100, {odd, entry("a")}, {}});
  library.change(CreateList{101, "空的"});
  // None of the changes above has a callback to wait on, so this is where the filling waits before
  // a caller exports or reads the library.
  library.flush();
}

TEST(LibraryExchange, AnExportImportsBackIntoAnEmptyLibrary) {
  testing::LibraryFolder from, into;
  auto source = from.open();
  fill(*source);
  const std::string document = source->export_json();
  auto target = into.open();
  const Library::ImportReport report = target->import_json(document);
  EXPECT_TRUE(report.written);
  EXPECT_EQ(report.lists, 5u);
  // 2 favourites, 1 queued, 1 played and 2 in list 100 make 6; list 101 adds none, yet counts
  // among the 5 lists.
  EXPECT_EQ(report.entries, 6u);
  EXPECT_EQ(report.duplicates, 0u);
  EXPECT_TRUE(report.refused.empty());
  std::vector<std::string> names;
  for (const ListInfo& list : target->lists()) names.push_back(list.name);
  // The three built-in lists carry no name and come first; the own lists follow in the order they
  // were made, the empty one included.
  EXPECT_EQ(names, (std::vector<std::string>{"", "", "", "晚上听", "空的"}));
  for (ListId list : {kFavourites, kQueue, kHistory}) {
    const auto expected = source->entries(list);
    const auto imported = target->entries(list);
    ASSERT_EQ(imported.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(imported[k].track, expected[k].track);
      // An import that stamped its own time would fail here: the queued entry was dated 1000 s
      // after the epoch by the fixture.
      EXPECT_EQ(imported[k].added, expected[k].added);
    }
  }
  // The built-in lists share their ids across libraries, but an own list is looked up by its
  // place, so the test does not depend on the import keeping id 100.
  const ListId evening = target->lists()[3].id;
  ASSERT_EQ(target->entries(evening).size(), 2u);
  EXPECT_EQ(target->entries(evening)[0].track, source->entries(100)[0].track);
  // The same document again: all duplicates, nothing new.
  const Library::ImportReport again = target->import_json(document);
  EXPECT_TRUE(again.written);
  EXPECT_EQ(again.entries, 0u);
  EXPECT_EQ(again.duplicates, 6u);
  // Own lists that were already there are reused: a second import that made them anew would give
  // 7.
  EXPECT_EQ(target->lists().size(), 5u);
  // One list alone.
  const ImportDocument one = read_exchange_json(source->export_json(100));
  ASSERT_EQ(one.lists.size(), 1u);
  EXPECT_EQ(one.lists[0].info.name, "晚上听");
}

TEST(LibraryExchange, AnM3u8NamesEachTrack) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  fill(*library);
  // The line break turns into a space in the #EXTINF line and into an underscore in the file name,
  // as a raw one would split the line. An unset duration is written as -1; the other entry keeps
  // its 200 seconds.
  EXPECT_EQ(library->export_m3u8(100),
            "#EXTM3U\n"
            "#EXTINF:-1,artist e - line break \"quoted\" 周杰伦\n"
            "line_break \"quoted\" 周杰伦-artist e.mp3\n"
            "#EXTINF:200,artist a - title a\n"
            "title a-artist a.mp3\n");
}

// A case names the exact refusals, in order. `entries` serves twice: as the count the import
// reports and as the size of the queue afterwards.
struct Hostile {
  const char* name;
  std::string document;
  std::vector<std::string> refused;
  std::size_t entries = 0;  // imported still
};

// The brackets balance, nested(2) being "[[]]", so a refusal is owed to the depth and not to
// broken syntax.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string many_entries(std::size_t count) {
  std::string entries;
  // The ids run from 0 and differ, so no entry is a duplicate: many_entries(2) holds
  // {"id":0},{"id":1}.
  for (std::size_t k = 0; k < count; ++k)
    entries += std::string(k ? "," : "") + "{\"id\":" + std::to_string(k) + "}";
  return R"({"format":1,"lists":[{"kind":"queue","entries":[)" + entries + "]}]}";
}

TEST(LibraryExchange, HostileDocumentsAreRefused) {
  // A document refused whole gives one message. The last case is refused item by item: of its 14
  // queue entries, 11 are refused, ids "1" and 9 come in, and the second "1" is a duplicate, which
  // is not a refusal; that leaves 2. The blank name of list 3 is reported last, after the refusals
  // of the later lists.
  const std::vector<Hostile> cases = {
      {"not json", "{\"format\": 1, ", {"the document is not JSON"}},
      {"not an object", "[1]", {"the document is not a JSON object"}},
      {"no format", R"({"lists": []})", {"the document names no format"}},
      {"a later format",
       R"({"format": 2, "lists": []})",
       {"the document's format 2 is not known (this Velmo reads 1)"}},
      {"a format as text", R"({"format": "1", "lists": []})", {"the document names no format"}},
      {"lists not an array", R"({"format": 1, "lists": {}})", {"the document holds no lists"}},
      {"too deep",
       R"({"format": 1, "lists": )" + nested(100000) + "}",
       {"the document is nested too deeply"}},
      {"too large", std::string(kImportMostBytes + 1, ' '), {"the document is larger than 8 MiB"}},
      {"too many entries",
       many_entries(kImportMostEntries + 1),
       {"the document holds more than 100000 entries"}},
      {"an invalid UTF-8 title",
       "{\"format\":1,\"lists\":[{\"kind\":\"queue\",\"entries\":[{\"id\":\"1\",\"title\":\"\xff\"}]}]}",
       {"the document is not JSON"}},
      {"wrong items, one by one",
       R"({"format": 1, "lists": [
           7,
           {"kind": "favourite"},
           {"kind": "own", "name": "  "},
           {"kind": "queue", "entries": "none"},
           {"kind": "queue", "entries": [
             {"id": "1"}, 5, {"title": "no id"}, {"id": ""}, {"id": -3}, {"id": "2", "title": 5},
             {"id": "3", "duration": "long"}, {"id": "4", "duration": 2.5}, {"id": "5", "duration": -1},
             {"id": "6", "added": "yesterday"}, {"id": "7", "cover": [1]},
             {"id": "8", "album": ")" +
           std::string(kImportLongestText + 1, 'x') + R"("},
             {"id": 9, "title": "a number's id is text"}, {"id": "1"}]}]})",
       {"list 1: it is not an object", "list 2: its kind is none of favourites, queue, history, own",
        "list 4: its entries are not an array", "list 5, entry 2: it is not an object",
        "list 5, entry 3: it has no track id (text or a number)",
        "list 5, entry 4: it has no track id (text or a number)",
        "list 5, entry 5: it has no track id (text or a number)", "list 5, entry 6: its title is not text",
        "list 5, entry 7: its duration is not a whole number from 0 to 604800",
        "list 5, entry 8: its duration is not a whole number from 0 to 604800",
        "list 5, entry 9: its duration is not a whole number from 0 to 604800",
        "list 5, entry 10: its added is not a whole number from 0 to 9223372036854",
        "list 5, entry 11: its cover is not text", "list 5, entry 12: its album is longer than 4096 bytes",
        "list 3: 列表名不能为空"},
       2},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LibraryFolder folder;
    auto library = folder.open();
    // Something must be there beforehand for the test to see that a refused document leaves it in
    // place.
    ASSERT_TRUE(write(*library, SetFavourite{track("kept")}).written);
    const Library::ImportReport report = library->import_json(c.document);
    EXPECT_EQ(report.refused, c.refused);
    EXPECT_EQ(report.entries, c.entries);
    EXPECT_EQ(ids_of(*library, kFavourites), "kept");
    EXPECT_EQ(library->entries(kQueue).size(), c.entries);
    // The own list with the blank name must not be made, so the three built-in lists remain alone.
    EXPECT_EQ(library->lists().size(), 3u);
  }
}

TEST(LibraryExchange, AtTheLimitsADocumentIsRead) {
  // The counterpart of the case above with one entry more, which is refused: the limit itself is
  // still allowed.
  EXPECT_TRUE(read_exchange_json(many_entries(kImportMostEntries)).readable);
  EXPECT_EQ(read_exchange_json(many_entries(kImportMostEntries)).lists.at(0).entries.size(),
            kImportMostEntries);
}

}  // namespace
}  // namespace velmo::library
