// Two players on one library file, each with its own connections: neither
// loses the other's changes, and each hears that the other wrote.
#include <gtest/gtest.h>

#include <thread>

#include "library_fixture.h"

namespace velmo::library {
namespace {

using testing::entry;
using testing::ids_of;
using testing::track;
using testing::write;

TEST(LibraryTwoPlayers, KeepEachOthersChanges) {
  testing::LibraryFolder folder;
  auto first = folder.open();
  auto second = folder.open();
  ASSERT_TRUE(write(*first, CreateList{100, "mine"}).written);
  constexpr int kEach = 150;
  // Both at once, each change stated against the list as the other leaves it.
  std::thread other([&] {
    for (int k = 0; k < kEach; ++k) {
      second->change(AddEntries{100, {entry("s" + std::to_string(k))}, 0});
      second->change(RecordPlay{track("s" + std::to_string(k)), Clock::now()});
    }
    second->flush();
  });
  for (int k = 0; k < kEach; ++k) {
    first->change(AddEntries{100, {entry("f" + std::to_string(k))}, {}});
    first->change(SetFavourite{track("f" + std::to_string(k))});
  }
  first->flush();
  other.join();
  for (Library* library : {first.get(), second.get()}) {
    const std::vector<Entry> entries = library->entries(100);
    ASSERT_EQ(entries.size(), 2u * kEach);
    // The first's in order among them, the second's in reverse (each at the top).
    std::string firsts, seconds;
    for (const Entry& e : entries) (e.track.id[0] == 'f' ? firsts : seconds) += e.track.id + " ";
    std::string expected_firsts, expected_seconds;
    for (int k = 0; k < kEach; ++k) {
      expected_firsts += "f" + std::to_string(k) + " ";
      expected_seconds = "s" + std::to_string(k) + " " + expected_seconds;
    }
    EXPECT_EQ(firsts, expected_firsts);
    EXPECT_EQ(seconds, expected_seconds);
    EXPECT_EQ(library->entries(kFavourites).size(), std::size_t{kEach});
    EXPECT_EQ(library->entries(kHistory).size(), std::size_t{kEach});
  }
}

TEST(LibraryTwoPlayers, HearThatTheOtherWrote) {
  testing::LibraryFolder folder;
  auto first = folder.open();
  auto second = folder.open();
  EXPECT_FALSE(first->changed_elsewhere());
  ASSERT_TRUE(write(*first, SetFavourite{track("a")}).written);
  EXPECT_FALSE(first->changed_elsewhere()) << "its own change";
  EXPECT_TRUE(second->changed_elsewhere());
  EXPECT_FALSE(second->changed_elsewhere()) << "told once";
  ASSERT_TRUE(write(*second, SetFavourite{track("b")}).written);
  EXPECT_TRUE(first->changed_elsewhere());
  EXPECT_EQ(ids_of(*first, kFavourites), "b a");
  // The other's change between two of its own is heard too.
  ASSERT_TRUE(write(*first, SetFavourite{track("c")}).written);
  ASSERT_TRUE(write(*second, SetFavourite{track("d")}).written);
  ASSERT_TRUE(write(*first, SetFavourite{track("e")}).written);
  EXPECT_TRUE(first->changed_elsewhere());
  EXPECT_FALSE(first->changed_elsewhere());
}

}  // namespace
}  // namespace velmo::library
