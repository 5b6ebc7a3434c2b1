// How the library file is found at opening: refused and left alone when it
// is no library of ours, restored when damaged, only read when newer.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>

#include "file_helpers.h"
#include "library/backups.h"
#include "library_fixture.h"

namespace velmo::library {
namespace {

namespace fs = std::filesystem;
using testing::entry;
using testing::ids_of;
using testing::track;
using testing::write;
using testing_support::read_file;

// A library at `file` with `count` entries in the queue and a favourite.
void make_library(const fs::path& file, int count) {
  // An existing file is opened again and added to, which the damage test relies on. The library is
  // destroyed on return, so a test can then read or overwrite the file with no connection of this
  // one open.
  auto library = Library::open(file, file.parent_path() / "backups");
  std::vector<Entry> entries;
  for (int k = 0; k < count; ++k) entries.push_back(entry("t" + std::to_string(k)));
  library->change(AddEntries{kQueue, entries, {}});
  library->change(SetFavourite{track("a")});
  library->flush();
}

void write_file(const fs::path& file, const std::string& bytes) {
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // when this returns. What the file held before is dropped.
  std::ofstream(file, std::ios::binary) << bytes;
}

// A refused library is an empty one in memory that takes no change.
void expect_refused(Library& library) {
  EXPECT_EQ(library.report().state, OpenReport::State::refused);
  EXPECT_FALSE(library.writable());
  EXPECT_FALSE(library.report().message.empty());
  EXPECT_EQ(library.lists().size(), 3u);
  // A refused library still has to call back with an outcome: write() waits on it without a time
  // limit.
  const Outcome outcome = write(library, SetFavourite{track("b")});
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(outcome.why.empty());
}

TEST(LibraryFileStates, ASymlinkIsRefusedAndItsTargetLeftAlone) {
  testing::LibraryFolder folder;
  // The target is a good library, so the refusal can come from the link alone and not from what
  // lies behind it.
  const fs::path target = folder.folder() / "elsewhere.db";
  make_library(target, 3);
  const std::string before = read_file(target);
  fs::create_symlink(target, folder.file());
  {
    // The inner block closes the library before the file is read again, so anything written at
    // closing would show as well.
    auto library = folder.open();
    expect_refused(*library);
    EXPECT_EQ(library->report().message, "曲库文件 library.db 是一个链接：没有打开它，本次不保存任何更改");
    EXPECT_EQ(ids_of(*library, kQueue), "");
  }
  EXPECT_TRUE(read_file(target) == before);  // not printed: binary
  EXPECT_TRUE(fs::is_symlink(folder.file()));
}

TEST(LibraryFileStates, AForeignFileIsRefusedAndLeftAlone) {
  struct Foreign {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // The cases get ever closer to a library: plain text, then the header text without the zero byte
  // that completes SQLite's 16, then a well-formed database with a table of its own.
  const std::vector<Foreign> cases = {
      {"text", [](const fs::path& file) { write_file(file, "my notes\n"); }},
      {"a short file with SQLite's header",
       [](const fs::path& file) { write_file(file, "SQLite format 3"); }},
      {"another program's SQLite file",
       [](const fs::path& file) {
         SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         db.exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
       }},
  };
  for (const Foreign& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LibraryFolder folder;
    c.make(folder.file());
    const std::string before = read_file(folder.file());
    {
      auto library = folder.open();
      expect_refused(*library);
    }
    EXPECT_TRUE(read_file(folder.file()) == before);  // not printed: binary
    // Not even a backup is taken of a file that is not ours.
    EXPECT_FALSE(fs::exists(folder.backups()));
  }
}

TEST(LibraryFileStates, AFolderInItsPlaceIsRefused) {
  testing::LibraryFolder folder;
  fs::create_directories(folder.file());
  expect_refused(*folder.open());
}

TEST(LibraryFileStates, AnEmptyFileBecomesALibrary) {
  testing::LibraryFolder folder;
  // Unlike the nine bytes of text above, a file of no bytes holds nothing to lose, so it is taken
  // for a new library.
  write_file(folder.file(), "");
  auto library = folder.open();
  EXPECT_EQ(library->report().state, OpenReport::State::created);
  EXPECT_TRUE(write(*library, SetFavourite{track("a")}).written);
}

// Garbage over a page in the middle of a library that holds enough entries
// to fill many.
void damage(const fs::path& file) {
  std::string bytes = read_file(file);
  // The file has to exceed 65536 bytes so that the middle page lies well past the start. A failed
  // ASSERT leaves just this function, hence the ASSERT_NO_FATAL_FAILURE at the callers.
  ASSERT_GT(bytes.size(), 16 * 4096u);
  // Integer division rounds down to a page boundary: 163840 bytes are 40 pages, half is 20, so the
  // garbage starts at 81920. The first page with the header stays whole, and the file still looks
  // like a library.
  const std::size_t page = bytes.size() / 4096 / 2 * 4096;
  for (std::size_t k = 0; k < 4096; ++k) bytes[page + k] = static_cast<char>(0xA5 ^ (k * 31));
  write_file(file, bytes);
}

TEST(LibraryFileStates, ADamagedFileIsMovedAsideAndTheNewestSoundBackupRestored) {
  testing::LibraryFolder folder;
  make_library(folder.file(), 10);
  {
    // The sound backup, then a newer one that is damaged itself.
    SQLite::Database db(folder.file().string(), SQLite::OPEN_READONLY);
    take_backup(db, folder.backups(), "", Clock::now() - std::chrono::hours(48));
  }
  const fs::path sound = list_backups(folder.backups()).front().file;
  // The backup was just written, so its file time is moved back too, to agree with the time given
  // to take_backup.
  fs::last_write_time(sound, fs::last_write_time(sound) - std::chrono::hours(48));
  make_library(folder.file(), 2000);  // more entries than the backup holds
  const fs::path newest = folder.backups() / ("library-" + local_date(Clock::now()) + ".db");
  ASSERT_TRUE(fs::exists(newest));
  // The first 4096 bytes are kept and the rest replaced, so the newer backup begins like a good
  // one and has to be found unsound by more than its header.
  write_file(newest, read_file(newest).substr(0, 4096) + std::string(8192, 'x'));
  ASSERT_NO_FATAL_FAILURE(damage(folder.file()));
  const std::string damaged = read_file(folder.file());

  auto library = folder.open();
  const OpenReport& report = library->report();
  EXPECT_EQ(report.state, OpenReport::State::restored);
  EXPECT_EQ(report.restored_from, sound);
  EXPECT_EQ(report.moved_aside.parent_path(), folder.file().parent_path());
  EXPECT_TRUE(report.moved_aside.filename().string().starts_with("library.db.corrupt-"));
  // The damaged file is kept byte for byte under its new name, not repaired or deleted.
  EXPECT_TRUE(read_file(report.moved_aside) == damaged);
  EXPECT_NE(report.message.find(report.moved_aside.filename().string()), std::string::npos) << report.message;
  EXPECT_NE(report.message.find(sound.filename().string()), std::string::npos) << report.message;
  EXPECT_NE(report.why.find(report.moved_aside.filename().string()), std::string::npos) << report.why;
  EXPECT_NE(report.why.find(sound.filename().string()), std::string::npos) << report.why;
  // 10 is the count in the older backup; the live file had been given 2000 more.
  EXPECT_EQ(library->entries(kQueue).size(), 10u);
  EXPECT_TRUE(write(*library, SetFavourite{track("c")}).written);
}

TEST(LibraryFileStates, ADamagedFileWithoutABackupGivesAnEmptyLibrary) {
  testing::LibraryFolder folder;
  make_library(folder.file(), 2000);
  fs::remove_all(folder.backups());
  ASSERT_NO_FATAL_FAILURE(damage(folder.file()));
  auto library = folder.open();
  EXPECT_EQ(library->report().state, OpenReport::State::restored_none);
  EXPECT_TRUE(fs::exists(library->report().moved_aside));
  EXPECT_EQ(ids_of(*library, kQueue), "");
  EXPECT_TRUE(library->writable());
  EXPECT_TRUE(write(*library, SetFavourite{track("c")}).written);
  // Closes the library first, so that the next opening reads what was left on disk.
  library.reset();
  // The empty library that took the damaged file's place is a sound one: the loss is reported once
  // and not at the next start.
  EXPECT_EQ(folder.open()->report().state, OpenReport::State::opened);
}

TEST(LibraryFileStates, ANewerVersionIsOnlyRead) {
  testing::LibraryFolder folder;
  make_library(folder.file(), 3);
  {
    SQLite::Database db(folder.file().string(), SQLite::OPEN_READWRITE);
    // user_version is the number SQLite keeps in the file's header for the application; 99 puts
    // the file ahead of this program.
    db.exec("PRAGMA user_version = 99");
  }
  const std::string before = read_file(folder.file());
  {
    auto library = folder.open();
    EXPECT_EQ(library->report().state, OpenReport::State::newer);
    EXPECT_FALSE(library->writable());
    EXPECT_EQ(ids_of(*library, kQueue), "t0 t1 t2");
    const Outcome outcome = write(*library, SetFavourite{track("b")});
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.why.find("newer version"), std::string::npos) << outcome.why;
    // The document is readable and empty, so the refusal can come from the library being only
    // read.
    EXPECT_FALSE(library->import_json(R"({"format": 1, "lists": []})").written);
  }
  EXPECT_TRUE(read_file(folder.file()) == before);  // not printed: binary
}

}  // namespace
}  // namespace velmo::library
