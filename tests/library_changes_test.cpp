// Every kind of change, written on the library's thread and read back.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <pthread.h>

#include <set>
#include <thread>

#include "library_fixture.h"

namespace velmo::library {
namespace {

using testing::entry;
using testing::ids_of;
using testing::track;
using testing::write;

// Puts changes through the library and checks both the outcome told and what can be read
// afterwards. Each library test opens a library in a folder of its own, then either sends a change
// with write() and looks at its Outcome, or queues several with change() and calls flush() before
// reading, since a queued change need not be in the file yet. The table of cases covers one change
// each, while the tests after it cover limits, names, threads and ids.
constexpr ListId kMine = 100;

// One row of the table. The changes in before must all be written; change is then tried, and
// written and why are its expected outcome. The expected ids are joined by single spaces, and a
// list that is empty or does not exist reads as "".
struct ChangeCase {
  const char* name;
  std::vector<Change> before;
  Change change;
  bool written;
  ListId list;           // read back after the change
  const char* expected;  // its track ids in order
  const char* why = "";  // for a refused change
};

// A list "mine" holding a b c, made before each case that needs it.
std::vector<Change> mine_with_abc() {
  // The entry ids 11, 12 and 13 are fixed so that cases can move, remove or repeat a given entry;
  // 999 is used for one that is not there. The empty last member means add at the end.
  return {CreateList{kMine, "mine"}, AddEntries{kMine, {entry("a", 11), entry("b", 12), entry("c", 13)}, {}}};
}

class LibraryChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// A refused change goes through the same reads as a written one, so its case also proves that the
// list stayed as it was. The library is closed before the second read, which therefore comes from
// the file.
TEST_P(LibraryChangeTest, IsWrittenAsMeant) {
  const ChangeCase& c = GetParam();
  testing::LibraryFolder folder;
  auto library = folder.open();
  for (const Change& change : c.before) ASSERT_TRUE(write(*library, change).written) << c.name;
  const Outcome outcome = write(*library, c.change);
  EXPECT_EQ(outcome.written, c.written) << outcome.why;
  EXPECT_EQ(outcome.why, c.why);
  EXPECT_EQ(ids_of(*library, c.list), c.expected);
  // What was written is what a new run reads.
  library.reset();
  EXPECT_EQ(ids_of(*folder.open(), c.list), c.expected);
}

// An index counts places in the finished list: moving 11 (a) to 2 in "a b c" gives "b c a", and
// adding d and e at 1 gives "a d e b c", in the order given. An index past the end, such as 9,
// appends. Entries are told apart by entry id, not track: x with id 12 is skipped because b has
// that id. Removing the unknown 999 still counts as written, but moving it is refused. The last
// argument makes each name part of a test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LibraryChangeTest,
    ::testing::Values(
        ChangeCase{"favourite_goes_to_the_top",
                   {SetFavourite{track("a")}},
                   SetFavourite{track("b")},
                   true,
                   kFavourites,
                   "b a"},
        ChangeCase{"favourite_twice_is_kept_once",
                   {SetFavourite{track("a")}, SetFavourite{track("b")}},
                   SetFavourite{track("a")},
                   true,
                   kFavourites,
                   "b a"},
        ChangeCase{"unfavourite_by_track",
                   {SetFavourite{track("a")}, SetFavourite{track("b")}},
                   SetFavourite{track("a"), false},
                   true,
                   kFavourites,
                   "b"},
        ChangeCase{"add_at_the_end", mine_with_abc(), AddEntries{kMine, {entry("d"), entry("e")}, {}}, true,
                   kMine, "a b c d e"},
        ChangeCase{"add_before_an_index", mine_with_abc(), AddEntries{kMine, {entry("d"), entry("e")}, 1},
                   true, kMine, "a d e b c"},
        ChangeCase{"add_past_the_end", mine_with_abc(), AddEntries{kMine, {entry("d")}, 9}, true, kMine,
                   "a b c d"},
        ChangeCase{"play_next",
                   {AddEntries{kQueue, {entry("a"), entry("b")}, {}}},
                   AddEntries{kQueue, {entry("c")}, 0},
                   true,
                   kQueue,
                   "c a b"},
        ChangeCase{"an_entry_written_already_is_skipped", mine_with_abc(),
                   AddEntries{kMine, {entry("x", 12)}, {}}, true, kMine, "a b c"},
        ChangeCase{"add_to_a_list_that_is_gone",
                   {},
                   AddEntries{kMine, {entry("a")}, {}},
                   false,
                   kMine,
                   "",
                   "the list is gone"},
        ChangeCase{"remove_entries", mine_with_abc(), RemoveEntries{kMine, {11, 13, 999}}, true, kMine, "b"},
        ChangeCase{"move_down", mine_with_abc(), MoveEntry{kMine, 11, 2}, true, kMine, "b c a"},
        ChangeCase{"move_up", mine_with_abc(), MoveEntry{kMine, 13, 0}, true, kMine, "c a b"},
        ChangeCase{"move_to_the_middle", mine_with_abc(), MoveEntry{kMine, 11, 1}, true, kMine, "b a c"},
        ChangeCase{"move_an_entry_that_is_gone", mine_with_abc(), MoveEntry{kMine, 999, 0}, false, kMine,
                   "a b c", "the entry is no longer in the list"},
        ChangeCase{"clear", mine_with_abc(), ClearList{kMine}, true, kMine, ""},
        ChangeCase{"delete_a_list", mine_with_abc(), DeleteList{kMine}, true, kMine, ""},
        ChangeCase{"delete_a_fixed_list",
                   {SetFavourite{track("a")}},
                   DeleteList{kFavourites},
                   false,
                   kFavourites,
                   "a",
                   "the favourites, the queue and the history cannot be renamed or deleted"},
        ChangeCase{"a_play_goes_to_the_top_once",
                   {RecordPlay{track("a"), {}}, RecordPlay{track("b"), {}}, RecordPlay{track("c"), {}}},
                   RecordPlay{track("a"), {}},
                   true,
                   kHistory,
                   "a c b"},
        ChangeCase{"a_track_without_an_id",
                   {},
                   RecordPlay{track(""), {}},
                   false,
                   kHistory,
                   "",
                   "a track without an id"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryLists, AreCreatedRenamedAndRefusedByName) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  EXPECT_EQ(library->report().state, OpenReport::State::created);
  EXPECT_TRUE(library->writable());
  // The spaces around the name are dropped before it is stored, which is why the plain name is
  // refused as a duplicate for list 202.
  EXPECT_TRUE(write(*library, CreateList{200, "  晚上听  "}).written);
  EXPECT_TRUE(write(*library, CreateList{201, "路上"}).written);
  EXPECT_EQ(write(*library, CreateList{202, "晚上听"}).why, "已有同名列表");
  EXPECT_EQ(write(*library, RenameList{201, "晚上听"}).why, "已有同名列表");
  EXPECT_EQ(write(*library, RenameList{201, " "}).why, "列表名不能为空");
  EXPECT_TRUE(write(*library, RenameList{200, "晚上听"}).written);  // its own name
  EXPECT_TRUE(write(*library, RenameList{201, "早上"}).written);
  EXPECT_FALSE(write(*library, RenameList{kQueue, "队列"}).written);
  EXPECT_TRUE(write(*library, AddEntries{201, {entry("a"), entry("b")}, {}}).written);
  // The fixed lists come first and have empty names; the own lists follow. The refused 202 left no
  // trace, and list 201 counts its two entries.
  const std::vector<ListInfo> expected = {{kFavourites, ListKind::favourites, "", 0},
                                          {kQueue, ListKind::queue, "", 0},
                                          {kHistory, ListKind::history, "", 0},
                                          {200, ListKind::own, "晚上听", 0},
                                          {201, ListKind::own, "早上", 2}};
  EXPECT_EQ(library->lists(), expected);
}

TEST(LibraryLists, AnEntryReadsBackWhole) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  Entry added = entry("a");
  // A track without a duration must read back without one, not as 0 seconds.
  added.track.duration_seconds.reset();
  added.track.title = "晴天";
  ASSERT_TRUE(write(*library, AddEntries{kQueue, {added}, {}}).written);
  EXPECT_EQ(library->entries(kQueue), std::vector<Entry>{added});
}

// The figures fit a kHistoryKept of 200: the loop plays tracks 0 to 219, of which 20 to 219 stay.
// Playing 219 and then 100 again moves them up instead of adding rows, so the list runs 100, 219,
// 218 and so on, and its last is still 220 - 200 = 20.
TEST(LibraryHistory, KeepsTheNewestPlaysOncePerTrack) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  const std::size_t plays = kHistoryKept + 20;
  for (std::size_t k = 0; k < plays; ++k) {
    library->change(RecordPlay{track(std::to_string(k)), Clock::time_point(std::chrono::seconds(k))});
  }
  library->change(RecordPlay{track("219"), Clock::time_point(std::chrono::seconds(999))});
  library->change(RecordPlay{track("100"), Clock::time_point(std::chrono::seconds(1000))});
  library->flush();
  const std::vector<Entry> history = library->entries(kHistory);
  ASSERT_EQ(history.size(), kHistoryKept);
  EXPECT_EQ(history[0].track.id, "100");
  EXPECT_EQ(history[0].added, Clock::time_point(std::chrono::seconds(1000)));
  EXPECT_EQ(history[1].track.id, "219");
  EXPECT_EQ(history[2].track.id, "218");
  EXPECT_EQ(history.back().track.id, std::to_string(plays - kHistoryKept));
}

// The expected list fits a kSearchesKept of 15: of k0 to k19, k5 to k19 stay. Repeating k10 only
// moves it to the top; the new keyword, stored without its spaces, pushes out k5; k19 then moves
// to the top. Removing k18 leaves 14, as a keyword pushed out earlier does not come back.
TEST(LibrarySearches, KeepTheNewestOncePerKeyword) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  for (std::size_t k = 0; k < kSearchesKept + 5; ++k) library->change(RecordSearch{"k" + std::to_string(k)});
  library->change(RecordSearch{"k10"});
  library->change(RecordSearch{" 周杰伦 "});
  library->change(RecordSearch{"k19"});
  library->change(RemoveSearch{"k18"});
  library->flush();
  std::vector<std::string> expected = {"k19", "周杰伦", "k10", "k17", "k16", "k15", "k14",
                                       "k13", "k12",    "k11", "k9",  "k8",  "k7",  "k6"};
  EXPECT_EQ(library->searches(), expected);
  library->change(ClearSearches{});
  library->flush();
  EXPECT_TRUE(library->searches().empty());
}

TEST(LibraryFavourites, AreToldByTrack) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  library->change(SetFavourite{track("a")});
  // Track b is in the library but only in the queue, which must not make it a favourite.
  library->change(AddEntries{kQueue, {entry("b")}, {}});
  library->flush();
  EXPECT_TRUE(library->is_favourite("a"));
  EXPECT_FALSE(library->is_favourite("b"));
}

// A change returns before it is written, on the library's own thread; flush
// waits for every change queued before it.
TEST(LibraryWriter, WritesOnItsOwnNamedThread) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  std::promise<std::string> thread_name;
  // The callback runs on the thread that wrote the change, so the name it reads is that thread's
  // and not the test's.
  library->change(SetFavourite{track("a")}, [&](const Outcome&) {
    // Linux limits a thread name to 16 bytes with its terminating zero, so this buffer holds any
    // name.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name.set_value(name);
  });
  for (int k = 0; k < 100; ++k) library->change(AddEntries{kQueue, {entry(std::to_string(k))}, {}});
  library->flush();
  EXPECT_EQ(library->entries(kQueue).size(), 100u);
  EXPECT_EQ(thread_name.get_future().get(), "bf-library");
}

// While another connection holds the write lock (the other player's
// transaction), a change still returns at once and reads still answer; the
// change is written once the lock is let go.
TEST(LibraryWriter, NeitherChangesNorReadsWaitForTheDisk) {
  testing::LibraryFolder folder;
  auto library = folder.open();
  ASSERT_TRUE(write(*library, SetFavourite{track("a")}).written);
  SQLite::Database other(folder.file().string(), SQLite::OPEN_READWRITE);
  // IMMEDIATE takes the write lock at once, though this transaction writes nothing; a plain BEGIN
  // would take it only at the first write.
  other.exec("BEGIN IMMEDIATE");
  std::promise<Outcome> outcome;
  library->change(SetFavourite{track("b")}, [&](const Outcome& done) { outcome.set_value(done); });
  EXPECT_EQ(ids_of(*library, kFavourites), "a");
  auto written = outcome.get_future();
  // A wait of zero only asks whether the outcome is there. It cannot be, as the lock is still
  // held, and the read above showed the list without b.
  EXPECT_EQ(written.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  other.exec("COMMIT");
  EXPECT_TRUE(written.get().written);
  EXPECT_EQ(ids_of(*library, kFavourites), "b a");
}

TEST(LibraryNames, AreChecked) {
  const std::vector<ListInfo> lists = {{kFavourites, ListKind::favourites, "", 0},
                                       {200, ListKind::own, "晚上听", 0},
                                       {201, ListKind::own, "路上", 0}};
  std::string longest, too_long;
  // Each character takes three bytes in UTF-8, so longest has 300 bytes and still passes: the
  // limit is 100 characters, not bytes. It is applied after trimming, as the case with a space at
  // either end shows.
  for (int n = 0; n < 100; ++n) longest += "歌";
  too_long = longest + "歌";
  struct NameCase {
    std::string name;
    // The list being renamed, whose own name does not count as taken: "晚上听" passes for 200 but
    // clashes for 201. Empty when the name is for a new list.
    std::optional<ListId> renaming;
    const char* expected;
  };
  const std::vector<NameCase> cases = {
      {"新列表", {}, ""},
      {"", {}, "列表名不能为空"},
      {" \t ", {}, "列表名不能为空"},
      {" 晚上听 ", {}, "已有同名列表"},
      {"晚上听", 200, ""},
      {"晚上听", 201, "已有同名列表"},
      {"", 200, "列表名不能为空"},
      {longest, {}, ""},
      {" " + longest + " ", {}, ""},
      {too_long, {}, "列表名太长"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(check_list_name(c.name, lists, c.renaming), c.expected) << c.name;
}

TEST(LibraryIds, ArePositiveAndDistinctAcrossThreads) {
  // One vector per thread, all made beforehand: the threads share no container and need no lock,
  // and the references they hold stay valid.
  std::vector<std::vector<std::int64_t>> drawn(8);
  std::vector<std::thread> threads;
  for (auto& ids : drawn) {
    threads.emplace_back([&ids] {
      // Odd k draws a list id and even k an entry id, so the two kinds must also differ from each
      // other.
      for (int k = 0; k < 1000; ++k) ids.push_back(k % 2 ? new_list_id() : new_entry_id());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::int64_t> all;
  for (const auto& ids : drawn) {
    for (const std::int64_t id : ids) {
      // Drawn ids start above kHistory, so none can be taken for the history list.
      EXPECT_GT(id, kHistory);
      all.insert(id);
    }
  }
  // 8 threads drew 1000 ids each; the set drops repeats, so one repeated id would leave fewer than
  // 8000.
  EXPECT_EQ(all.size(), 8000u);
}

}  // namespace
}  // namespace velmo::library
