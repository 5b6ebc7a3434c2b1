// The library file after the process that writes it is killed, or finds
// the disk full: it opens, and holds whole changes only.
#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "child_process.h"
#include "library_fixture.h"
#include "polling.h"

namespace velmo::library {
namespace {

using testing_support::ChildProcess;
using testing_support::poll_until;

// Runs library_child in a process of its own on the test's library file, lets it be killed or run
// into a file size limit, then opens the file and compares the queue with what the child printed.
// The child prints a line only once a change's outcome is known, so its output tells the least the
// file must hold. Each child is over before the file is opened here.
std::size_t lines_in(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(LibraryCrash, AKillLeavesAPrefixOfWholeChanges) {
  testing::LibraryFolder folder;
  constexpr int kChanges = 1000;
  std::random_device random;
  // From 0 to 899, so at least 100 of the 1000 changes are still to be reported when the awaited
  // line appears.
  const int kill_after = static_cast<int>(random() % 900);
  {
    ChildProcess child(VELMO_LIBRARY_CHILD_PATH, {}, folder.folder().path(),
                       {"changes", folder.file().string(), std::to_string(kChanges)});
    // The short polling interval makes the kill follow soon after the awaited line, while changes
    // are still being written.
    ASSERT_TRUE(poll_until([&] { return lines_in(child.standard_output()) > std::size_t(kill_after); },
                           std::chrono::seconds(60), std::chrono::microseconds(200)))
        << child.standard_error();
    child.send(SIGKILL);
    // The negative signal number shows that the kill ended the child, not a normal exit.
    ASSERT_EQ(child.wait_for_exit(std::chrono::seconds(10)), -SIGKILL);
  }
  auto library = folder.open();
  ASSERT_EQ(library->report().state, OpenReport::State::opened) << library->report().message;
  const std::vector<Entry> queue = library->entries(kQueue);
  ASSERT_EQ(queue.size() % 2, 0u) << "a change torn in two";
  const std::size_t written = queue.size() / 2;
  // With kill_after 10, at least 11 lines were seen, so at least changes 0 to 10 must be there.
  // There may be more, written but not yet reported.
  EXPECT_GT(written, std::size_t(kill_after)) << "a change told as written is missing";
  for (std::size_t k = 0; k < written; ++k) {
    for (std::size_t half = 0; half < 2; ++half) {
      const Entry& entry = queue[2 * k + half];
      const std::string id = "k" + std::to_string(k) + (half == 0 ? "a" : "b");
      // Change 3, for example, must give entries 1006 and 1007 with tracks k3a and k3b, at places
      // 6 and 7; a gap or a swap shows here.
      ASSERT_EQ(entry.id, EntryId(1000 + 2 * k + half));
      ASSERT_EQ(entry.track.id, id);
      ASSERT_EQ(entry.track.title, "title " + id);
      ASSERT_EQ(entry.track.artist, "artist " + id);
    }
  }
  std::cout << "killed after " << written << " of " << kChanges << " changes\n";
}

TEST(LibraryCrash, AFullDiskRefusesTheChangeAndKeepsTheFile) {
  testing::LibraryFolder folder;
  std::string output;
  {
    ChildProcess child(VELMO_LIBRARY_CHILD_PATH, {}, folder.folder().path(),
                       {"fill", folder.file().string()});
    // The child exits with 0 only if one of its large changes was refused.
    ASSERT_EQ(child.wait_for_exit(std::chrono::seconds(60)), 0) << child.standard_error();
    output = child.standard_output();
  }
  int written = -1;
  ASSERT_EQ(std::sscanf(output.c_str(), "written %d", &written), 1) << output;
  EXPECT_NE(output.find("refused: the disk is full\n"), std::string::npos) << output;
  auto library = folder.open();
  ASSERT_EQ(library->report().state, OpenReport::State::opened) << library->report().message;
  const std::vector<Entry> queue = library->entries(kQueue);
  // 20 small entries come first, then the large ones written before the refusal: "written 5" means
  // 25 entries, the last being large4.
  ASSERT_EQ(queue.size(), std::size_t(20 + written));
  EXPECT_EQ(queue.back().track.id, written > 0 ? "large" + std::to_string(written - 1) : "small19");
  EXPECT_EQ(queue.back().track.title.size(), written > 0 ? 16 * 1024u : 11u);
}

}  // namespace
}  // namespace velmo::library
