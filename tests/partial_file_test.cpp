// A download's partial file: made beside its destination under a name of
// its own, put in the destination's place whole, or gone.
#include "net/partial_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "file_helpers.h"
#include "net/file_copy.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

// Runs PartialFile on real files in temporary folders, first alone and then through copy_to_file.
// Bytes go in through file(), and commit() gives them the destination's name; a partial file that
// is never committed goes when its object does. Most tests finish by counting or looking up what
// the folder holds, so a stray file fails them as surely as wrong bytes do. Each case gets a fresh
// TempFolder, which keeps those counts exact.
const std::filesystem::path kTrack = std::u8string(u8"晴天-周杰伦.mp3");

TEST(PartialFile, ReplacesTheDestinationWholeWithEitherDurability) {
  for (const net::Durability durability : {net::Durability::cache, net::Durability::keep}) {
    for (const bool earlier_copy : {false, true}) {
      TempFolder folder;
      const std::filesystem::path destination = folder.path() / kTrack;
      // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
      // partial file is made. They are 23 against the new 9: writing over them in place would
      // leave a tail that the comparison below catches.
      if (earlier_copy) std::ofstream(destination, std::ios::binary) << "an earlier, longer copy";
      net::PartialFile partial(destination);
      EXPECT_EQ(partial.path().parent_path(), folder.path());
      EXPECT_TRUE(net::is_partial_file_name(partial.path().filename().string()));
      // Nothing flushes or closes the stream here, and the destination is read while `partial`
      // still lives, so commit() itself has to get the buffered bytes out.
      std::fputs("ID3 track", partial.file());
      partial.commit(durability);

      EXPECT_EQ(read_file(destination), "ID3 track") << earlier_copy;
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
          << "no partial file";
    }
  }
}

TEST(PartialFile, TwoAtOnceNeverShareAFile) {
  TempFolder folder;
  net::PartialFile first(folder.path() / kTrack);
  // Both objects must be alive together and aim at the same destination, or equal names would
  // prove nothing.
  net::PartialFile second(folder.path() / kTrack);
  EXPECT_NE(first.path(), second.path());
}

TEST(PartialFile, AFolderAtTheDestinationIsRefusedAndKept) {
  for (const net::Durability durability : {net::Durability::cache, net::Durability::keep}) {
    TempFolder folder;
    const std::filesystem::path destination = folder.path() / kTrack;
    std::filesystem::create_directory(destination);
    // The file inside shows that the folder survived with its contents, not merely that something
    // still has its name.
    std::ofstream(destination / "inside") << "kept";
    net::PartialFile partial(destination);
    EXPECT_ANY_THROW(partial.commit(durability));
    EXPECT_EQ(read_file(destination / "inside"), "kept");
  }
}

TEST(PartialFile, AFileInAFolderMovedAsideIsRefusedAsGoneAndRemovedThere) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to move a folder that holds an open file";
#endif
  for (const net::Durability durability : {net::Durability::cache, net::Durability::keep}) {
    TempFolder folder;
    const std::filesystem::path saves = folder.path() / "saves";
    const std::filesystem::path aside = folder.path() / "aside";
    std::filesystem::create_directory(saves);
    {
      // The inner block ends the partial file's life before `aside` is examined, so its destructor
      // has run by then.
      net::PartialFile partial(saves / kTrack);
      std::fputs("ID3 track", partial.file());
      // The open stream follows the file into `aside`, while the path it was made under no longer
      // exists; removal by that old path would miss it.
      std::filesystem::rename(saves, aside);
      try {
        partial.commit(durability);
        // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow it.
        ADD_FAILURE() << "committed into a folder that is gone";
      } catch (const std::exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "the folder " + saves.string() + " is gone");
      }
    }
    EXPECT_TRUE(std::filesystem::is_empty(aside)) << "the partial file is removed where its folder went";
  }
}

TEST(PartialFile, AnUncommittedFileIsRemoved) {
  TempFolder folder;
  std::filesystem::path path;
  {
    net::PartialFile partial(folder.path() / kTrack);
    path = partial.path();
    std::fputs("half a track", partial.file());
    // Without this check, a file that was never created would pass the test too.
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / kTrack));
}

TEST(PartialFile, TheEndOfTheProcessRemovesUnfinishedFilesStillOpen) {
  TempFolder folder;
  net::PartialFile partial(folder.path() / kTrack);
  std::fputs("half a track", partial.file());
  std::fflush(partial.file());
  // `partial` is still in scope, so a file missing afterwards was removed by this call and not by
  // the destructor.
  net::remove_unfinished_partial_files();
#ifdef _WIN32
  // The skip comes after the call, so Windows still runs the removal and leaves out only the check
  // of the name.
  GTEST_SKIP() << "a file removed while open keeps its name until it is closed";
#endif
  EXPECT_FALSE(std::filesystem::exists(partial.path()));
}

// A saved track is finished (tagged) in its partial file before it takes its
// name: a finish that fails leaves no file, no partial one, and any earlier
// file as it was.
TEST(PartialFile, AFinishThatFailsLeavesNothingBehind) {
  for (const net::Placement placement : {net::Placement::replace, net::Placement::beside_others}) {
    for (const bool earlier_copy : {false, true}) {
      TempFolder folder;
      const std::filesystem::path source = folder.path() / "source";
      std::ofstream(source, std::ios::binary) << "ID3 track";
      const std::filesystem::path destination = folder.path() / kTrack;
      if (earlier_copy) std::ofstream(destination, std::ios::binary) << "an earlier copy";
      const net::Finishing failing{
          .finish = [](const std::filesystem::path&) { throw std::runtime_error("cannot tag it"); },
          .same_track = {}};
      EXPECT_THROW(net::copy_to_file(source, destination, net::Durability::keep, {}, placement, failing),
                   std::runtime_error);
      // The source lies in the same folder and is counted: 1 is the source alone, 2 the source and
      // the earlier copy.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), earlier_copy ? 2 : 1)
          << "no partial file, no new one";
      if (earlier_copy) {
        // With Placement::replace this holds only if the finish runs before the destination is
        // touched.
        EXPECT_EQ(read_file(destination), "an earlier copy");
      }
    }
  }
}

// A file that holds the name with other bytes is this track saved before
// when the placement's same_track says so (its id tag); else the new file
// gives way to "(2)". What the finish wrote is what is placed.
TEST(PartialFile, AFileOfTheSameTrackIsTheTrackSavedAlready) {
  for (const bool same_track : {true, false}) {
    TempFolder folder;
    const std::filesystem::path source = folder.path() / "source";
    std::ofstream(source, std::ios::binary) << "ID3 track";
    const std::filesystem::path destination = folder.path() / kTrack;
    std::ofstream(destination, std::ios::binary) << "the same track, tagged once before";
    // The finish appends, so " tagged" lands after the copied bytes and shows that it ran on a
    // full copy. The same_track answer is yes for the destination alone, and only in the first
    // round.
    const net::Finishing finishing{
        .finish =
            [](const std::filesystem::path& partial) { std::ofstream(partial, std::ios::app) << " tagged"; },
        .same_track =
            [&](const std::filesystem::path& existing) { return same_track && existing == destination; }};
    const net::Placed placed = net::copy_to_file(source, destination, net::Durability::keep, {},
                                                 net::Placement::beside_others, finishing);
    EXPECT_EQ(placed.already_there, same_track);
    EXPECT_EQ(placed.path, same_track ? destination : net::numbered_name(destination, 2));
    EXPECT_EQ(read_file(destination), "the same track, tagged once before") << "kept";
    if (!same_track) {
      EXPECT_EQ(read_file(placed.path), "ID3 track tagged");
    }
    // Source and earlier file make 2; the numbered file makes 3 when the tracks differ.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), same_track ? 2 : 3)
        << "no partial file";
  }
}

}  // namespace
}  // namespace velmo::testing_support
