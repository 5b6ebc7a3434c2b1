// A file of every earlier version opens with every row it held. Each
// version's fixture is built from that version's schema as it was released,
// frozen here, not from the migration code.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "library/backups.h"
#include "library_fixture.h"

namespace velmo::library {
namespace {

using testing::ids_of;
using testing::write;

// Version 1 as released: the schema and the rows of a listener's library.
constexpr const char* kVersion1File = R"sql(
PRAGMA application_id = 1449946479;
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
PRAGMA user_version = 1;

INSERT INTO tracks VALUES
  ('228908', '晴天', '周杰伦', '叶惠美', 269, 'http://127.0.0.1/cover/228908.jpg', 'mp3,flac'),
  ('118990', '七里香', '周杰伦', '七里香', NULL, '', ''),
  ('5', 'x', 'y', 'z', 1, '', '');
INSERT INTO lists VALUES (77, 'own', '晚上听', 3), (78, 'own', '路上', 4);
INSERT INTO entries VALUES
  (1001, 1, '228908', -1, 1700000000000),
  (1002, 1, '118990', 0, 1700000001000),
  (1003, 2, '5', 0, 1700000002000),
  (1004, 3, '118990', 0, 1700000003000),
  (1005, 77, '5', 10, 1700000004000),
  (1006, 77, '228908', 20, 1700000005000),
  (1007, 78, '118990', 0, 1700000006000);
)sql";

struct EarlierVersion {
  // Used three times: in the test's name, in the name of the expected backup and as the
  // user_version that backup must still hold.
  int version;
  // The SQL script that builds the file, not a path.
  const char* file;
};
// A row here adds a run of the test below. The expected rows are written out in that test, so a
// further script has to insert the same lists, tracks and entries.
const EarlierVersion kEarlierVersions[] = {{1, kVersion1File}};

class LibraryMigrationTest : public ::testing::TestWithParam<EarlierVersion> {};

TEST_P(LibraryMigrationTest, KeepsEveryRow) {
  testing::LibraryFolder folder;
  {
    // The block closes this connection before the library opens the file.
    SQLite::Database db(folder.file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(GetParam().file);
  }
  auto library = folder.open();
  // `opened` rules out that the file was refused or replaced by a backup.
  EXPECT_EQ(library->report().state, OpenReport::State::opened) << library->report().message;
  ASSERT_TRUE(library->writable());
  // The last number is the count of entries: 2 + 1 + 1 + 2 + 1 are the script's 7. The lists come
  // in the order of their position column, 0 to 4.
  const std::vector<ListInfo> lists = {{kFavourites, ListKind::favourites, "", 2},
                                       {kQueue, ListKind::queue, "", 1},
                                       {kHistory, ListKind::history, "", 1},
                                       {77, ListKind::own, "晚上听", 2},
                                       {78, ListKind::own, "路上", 1}};
  EXPECT_EQ(library->lists(), lists);
  // Positions may be negative: 228908 stands at -1 and so comes before 118990 at 0.
  EXPECT_EQ(ids_of(*library, kFavourites), "228908 118990");
  EXPECT_EQ(ids_of(*library, kQueue), "5");
  EXPECT_EQ(ids_of(*library, kHistory), "118990");
  // Here the positions are 10 and 20; just their order matters, not the gaps.
  EXPECT_EQ(ids_of(*library, 77), "5 228908");
  EXPECT_EQ(ids_of(*library, 78), "118990");
  // One entry compared in full: its own id 1001 is kept, and the added column is read as
  // milliseconds, so a reading in seconds would fail.
  const Entry first = library->entries(kFavourites).front();
  const Entry expected{
      1001,
      {"228908", "晴天", "周杰伦", "叶惠美", 269, "http://127.0.0.1/cover/228908.jpg", "mp3,flac"},
      Clock::time_point(std::chrono::milliseconds(1700000000000))};
  EXPECT_EQ(first, expected);
  // The script stores NULL for this track's duration, which must come back as unset and not as 0.
  EXPECT_FALSE(library->entries(kHistory).front().track.duration_seconds.has_value());
  EXPECT_TRUE(library->is_favourite("118990"));
  // What the new version adds works on the migrated file.
  EXPECT_TRUE(write(*library, RecordSearch{"周杰伦"}).written);
  EXPECT_EQ(library->searches(), std::vector<std::string>{"周杰伦"});

  // The file as it was is kept in a backup taken before the migration.
  const std::string name =
      "library-" + local_date(Clock::now()) + "-before-v" + std::to_string(GetParam().version) + ".db";
  // Opened with SQLite directly and read-only, since opening it as a library could migrate the
  // backup too and hide what it held.
  SQLite::Database backup((folder.backups() / name).string(), SQLite::OPEN_READONLY);
  // Still the earlier number, so the backup was taken before the migration touched the file.
  EXPECT_EQ(backup.execAndGet("PRAGMA user_version").getInt(), GetParam().version);
  EXPECT_EQ(backup.execAndGet("SELECT count(*) FROM entries").getInt(), 7);
}

// The lambda gives a run a readable name, such as version_1, in place of its index; GoogleTest
// allows letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(EveryEarlierVersion, LibraryMigrationTest, ::testing::ValuesIn(kEarlierVersions),
                         [](const auto& info) { return "version_" + std::to_string(info.param.version); });

}  // namespace
}  // namespace velmo::library
