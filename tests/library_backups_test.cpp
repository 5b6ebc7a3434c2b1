// Backups: one a day when there were changes, the last seven kept, and a
// restore that puts one back (the library as it was backed up first).
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>

#include "file_helpers.h"
#include "library/backups.h"
#include "library_fixture.h"

namespace velmo::library {
namespace {

namespace fs = std::filesystem;
using testing::ids_of;
using testing::track;
using testing::write;

TEST(LibraryBackups, OneADayWhenThereWereChanges) {
  testing::LibraryFolder folder;
  folder.open().reset();
  EXPECT_TRUE(folder.open()->backups().empty());  // no change, no backup

  auto library = folder.open();
  for (const char* id : {"a", "b", "c"}) library->change(SetFavourite{track(id)});
  library->flush();
  const std::vector<BackupInfo> backups = library->backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].file.filename(), "library-" + local_date(Clock::now()) + ".db");
  EXPECT_LT(Clock::now() - backups[0].taken, std::chrono::minutes(1));
  // Taken before the day's first change.
  SQLite::Database copy(backups[0].file.string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM entries").getInt(), 0);
}

TEST(LibraryBackups, TheLastSevenDaysAreKeptAndEachOtherKindsLast) {
  testing::LibraryFolder folder;
  folder.open().reset();
  SQLite::Database db(folder.file().string(), SQLite::OPEN_READONLY);
  const auto today = Clock::now();
  // Files that are no backups are neither listed nor pruned.
  fs::create_directories(folder.backups());
  for (const char* stray : {"notes.txt", "library-2000-01-01.db.partial-1", "library-20000-01-01.db"}) {
    std::ofstream(folder.backups() / stray) << "x";
  }
  for (int day = 10; day >= 1; --day) {
    const auto then = today - std::chrono::hours(24 * day);
    take_backup(db, folder.backups(), "", then);
    take_backup(db, folder.backups(), "before-v1", then);
  }
  std::set<std::string> expected = {"library-" + local_date(today - std::chrono::hours(24)) + "-before-v1.db",
                                    "notes.txt", "library-2000-01-01.db.partial-1", "library-20000-01-01.db"};
  for (int day = 1; day <= 7; ++day) {
    expected.insert("library-" + local_date(today - std::chrono::hours(24 * day)) + ".db");
  }
  EXPECT_EQ(testing_support::files_in(folder.backups()), expected);
  EXPECT_EQ(list_backups(folder.backups()).size(), 8u);
}

TEST(LibraryBackups, ARestorePutsABackupBackAfterBackingUpTheLibrary) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  ASSERT_TRUE(write(*library, SetFavourite{track("a")}).written);
  fs::path backup;
  {
    SQLite::Database db(folder.file().string(), SQLite::OPEN_READONLY);
    backup = take_backup(db, folder.backups(), "", Clock::now() - std::chrono::hours(24));
  }
  ASSERT_TRUE(write(*library, SetFavourite{track("b")}).written);

  EXPECT_EQ(library->restore(backup), "");
  EXPECT_EQ(ids_of(*library, kFavourites), "a");
  EXPECT_FALSE(library->is_favourite("b"));
  const fs::path before_restore =
      folder.backups() / ("library-" + local_date(Clock::now()) + "-before-restore.db");
  ASSERT_TRUE(fs::exists(before_restore));
  SQLite::Database kept(before_restore.string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(kept.execAndGet("SELECT count(*) FROM entries").getInt(), 2);
  // The restored library is the file's: it goes on, and a new run reads it.
  ASSERT_TRUE(write(*library, SetFavourite{track("c")}).written);
  library.reset();
  library = folder.open();
  EXPECT_EQ(ids_of(*library, kFavourites), "c a");
  // Undone from the backup the restore took, whose name the next one takes.
  EXPECT_EQ(library->restore(before_restore), "");
  EXPECT_EQ(ids_of(*library, kFavourites), "b a");
}

TEST(LibraryBackups, ADamagedBackupIsNotRestored) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  ASSERT_TRUE(write(*library, SetFavourite{track("a")}).written);
  const fs::path bad = folder.backups() / "library-2020-01-01.db";
  std::ofstream(bad) << "not a library";
  EXPECT_EQ(library->restore(bad), "the backup is damaged or is not a Velmo library");
  EXPECT_EQ(ids_of(*library, kFavourites), "a");
}

}  // namespace
}  // namespace velmo::library
