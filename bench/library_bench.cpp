// The listener's library beside a floor that does only the bare work with
// the same SQLite: reading a list of 10,000 entries into a vector (what the
// window does to show it), and adding one entry (a change queued, written in
// its own transaction on the library's thread, synchronous=FULL, and its
// outcome back). Run alone: build-bench/bin/library_bench.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <future>
#include <random>

#include "library/library.h"

namespace {

namespace fs = std::filesystem;
using namespace velmo::library;

constexpr std::size_t kEntries = 10'000;
constexpr ListId kList = 100;

fs::path fresh_folder() {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("velmo-library-bench-" + std::to_string(random()));
  fs::create_directories(folder);
  return folder;
}

Entry entry(std::size_t k) {
  const std::string id = std::to_string(100000 + k);
  return {new_entry_id(),
          {id, "一首歌的名字 " + id, "歌手 " + id, "专辑 " + id, 240, "http://127.0.0.1/cover/" + id + ".jpg",
           "mp3,flac"},
          Clock::now()};
}

void wait_for(Library& library, Change change) {
  std::promise<void> written;
  library.change(std::move(change), [&](const Outcome&) { written.set_value(); });
  written.get_future().wait();
}

// A library whose list kList holds kEntries entries.
struct TenThousand {
  fs::path folder = fresh_folder();
  std::unique_ptr<Library> library = Library::open(folder / "library.db", folder / "backups");
  TenThousand() {
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < kEntries; ++k) entries.push_back(entry(k));
    wait_for(*library, CreateList{kList, "bench"});
    wait_for(*library, AddEntries{kList, std::move(entries), {}});
  }
  ~TenThousand() {
    library.reset();
    fs::remove_all(folder);
  }
};

void BM_LibraryReadTenThousand(benchmark::State& state) {
  TenThousand library;
  for (auto _ : state) {
    std::vector<Entry> entries = library.library->entries(kList);
    if (entries.size() != kEntries) state.SkipWithError("not 10,000 entries");
    benchmark::DoNotOptimize(entries);
  }
}

// The same rows with the same query straight into the same vector.
void BM_FloorReadTenThousand(benchmark::State& state) {
  TenThousand library;
  SQLite::Database db((library.folder / "library.db").string(), SQLite::OPEN_READONLY);
  for (auto _ : state) {
    SQLite::Statement query(db,
                            "SELECT e.id, t.id, t.title, t.artist, t.album, t.duration, t.cover, t.formats, "
                            "e.added FROM entries e JOIN tracks t ON t.id = e.track "
                            "WHERE e.list = ? ORDER BY e.position, e.id");
    query.bind(1, kList);
    std::vector<Entry> entries;
    while (query.executeStep()) {
      Entry& e = entries.emplace_back();
      e.id = query.getColumn(0).getInt64();
      e.track = {query.getColumn(1).getString(), query.getColumn(2).getString(),
                 query.getColumn(3).getString(), query.getColumn(4).getString(),
                 query.getColumn(5).getInt(),    query.getColumn(6).getString(),
                 query.getColumn(7).getString()};
      e.added = Clock::time_point(std::chrono::milliseconds(query.getColumn(8).getInt64()));
    }
    benchmark::DoNotOptimize(entries);
  }
}

void BM_LibraryAddOne(benchmark::State& state) {
  TenThousand library;
  std::size_t k = kEntries;
  for (auto _ : state) wait_for(*library.library, AddEntries{kList, {entry(k++)}, {}});
}

// One INSERT of the entry and its track in a transaction, on the caller's
// thread, with the library's own settings (WAL, synchronous=FULL).
void BM_FloorAddOne(benchmark::State& state) {
  TenThousand library;
  SQLite::Database db((library.folder / "library.db").string(), SQLite::OPEN_READWRITE);
  db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
  std::size_t k = 2 * kEntries;
  for (auto _ : state) {
    const Entry e = entry(k++);
    SQLite::Transaction transaction(db);
    SQLite::Statement track(db, "INSERT INTO tracks VALUES (?, ?, ?, ?, ?, ?, ?)");
    track.bind(1, e.track.id);
    track.bind(2, e.track.title);
    track.bind(3, e.track.artist);
    track.bind(4, e.track.album);
    track.bind(5, *e.track.duration_seconds);
    track.bind(6, e.track.cover);
    track.bind(7, e.track.formats);
    track.exec();
    SQLite::Statement insert(
        db,
        "INSERT INTO entries VALUES (?, ?, ?, (SELECT max(position) + 1 FROM entries WHERE list = ?2), ?)");
    insert.bind(1, e.id);
    insert.bind(2, kList);
    insert.bind(3, e.track.id);
    insert.bind(4, static_cast<std::int64_t>(0));
    insert.exec();
    transaction.commit();
  }
}

BENCHMARK(BM_LibraryReadTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryAddOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorAddOne)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
