// A player's library in a process of its own, for what a test cannot do to
// itself: be killed in the middle of its changes, or run out of disk.
//   library_child changes FILE COUNT   queues COUNT changes of two entries
//                                      each, saying "written K" as each is
//   library_child fill FILE            writes until the disk is full: a file
//                                      size limit a little past the files
//                                      (SIGXFSZ ignored, so a write past it
//                                      fails as on a full disk)
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "library/library.h"

namespace {

using namespace velmo::library;
namespace fs = std::filesystem;

TrackRecord track(const std::string& id, const std::string& title) {
  return {id, title, "artist " + id, "album " + id, 200, "", "mp3"};
}

Entry entry(EntryId id, const std::string& track_id, const std::string& title = {}) {
  return {id, track(track_id, title.empty() ? "title " + track_id : title), Clock::now()};
}

int changes(const fs::path& file, int count) {
  auto library = Library::open(file, file.parent_path() / "backups");
  for (int k = 0; k < count; ++k) {
    const std::string id = "k" + std::to_string(k);
    library->change(AddEntries{kQueue, {entry(1000 + 2 * k, id + "a"), entry(1001 + 2 * k, id + "b")}, {}},
                    [k](const Outcome& outcome) {
                      std::printf("%s %d\n", outcome.written ? "written" : "refused", k);
                      std::fflush(stdout);
                    });
  }
  library->flush();
  return 0;
}

Outcome write(Library& library, Change change) {
  std::promise<Outcome> outcome;
  library.change(std::move(change), [&](const Outcome& done) { outcome.set_value(done); });
  return outcome.get_future().get();
}

int fill(const fs::path& file) {
  auto library = Library::open(file, file.parent_path() / "backups");
  for (int k = 0; k < 20; ++k) {
    if (!write(*library, AddEntries{kQueue, {entry(0, "small" + std::to_string(k))}, {}}).written) return 2;
  }
  std::uintmax_t largest = 0;
  for (const char* suffix : {"", "-wal"}) {
    std::error_code missing;
    largest = std::max(largest, fs::file_size(file.string() + suffix, missing) * !missing);
  }
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{largest + 256 * 1024, largest + 256 * 1024};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  const std::string long_title(16 * 1024, 'x');
  for (int k = 0; k < 1000; ++k) {
    const Outcome outcome =
        write(*library, AddEntries{kQueue, {entry(0, "large" + std::to_string(k), long_title)}, {}});
    if (!outcome.written) {
      std::printf("written %d\nrefused: %s\n", k, outcome.why.c_str());
      return 0;
    }
  }
  std::printf("never refused\n");
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "changes" && argc == 4) return changes(argv[2], std::atoi(argv[3]));
  if (mode == "fill" && argc == 3) return fill(argv[2]);
  std::fprintf(stderr, "usage: library_child changes FILE COUNT | fill FILE\n");
  return 64;
}
