// 我的音乐 over a library of 10,000-track lists: the time a list takes from
// the click that shows it to its rows painted (read from the file, the
// model, the view), a ♥ toggled in the band until the favourites shown have
// it, and the heap a 10,000-track list holds once open. Prints one
// "<figure> <value>" line each, the median of the runs; scripts/bench-library.sh
// writes them into docs/performance.md.
//   library_window_bench [RUNS]
#include <malloc.h>

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/core/handler_guard.h"
#include "app/library/favourite.h"
#include "app/library/library_list_model.h"
#include "app/library/library_room.h"
#include "app/library/library_window.h"
#include "app/library/library_window_widgets.h"
#include "app/settings/settings_window.h"
#include "app/window.h"

namespace {

using namespace velmo;
using Clock = std::chrono::steady_clock;

constexpr int kTracks = 10'000;

// A track as the service lists one: a CJK title, singer and album, and a
// cover address of the real service's length.
library::TrackRecord track(int n) {
  const std::string id = std::to_string(3'400'000 + n);
  return {id,
          "第" + std::to_string(n) + "首晴天里的歌",
          "周杰伦与朋友们",
          "叶惠美 (十周年纪念版)",
          180 + n % 120,
          "https://img1.kwcdn.kuwo.cn/star/albumcover/120/83/41/" + id + ".jpg",
          "mp3"};
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Writes the library once: an own list and the favourites of 10,000 tracks each.
library::ListId fill(const std::filesystem::path& file) {
  auto store = library::Library::open(file, file.parent_path() / "backups");
  const library::ListId big = library::new_list_id();
  store->change(library::CreateList{big, "一万首"});
  for (const library::ListId list : {big, library::kFavourites}) {
    library::AddEntries add{list, {}, std::nullopt};
    for (int n = 0; n < kTracks; ++n)
      add.entries.push_back({library::new_entry_id(), track(n), library::Clock::now()});
    store->change(std::move(add));
  }
  store->flush();
  return big;
}

struct Player {
  explicit Player(const std::filesystem::path& folder)
      : state(ServiceClient({"127.0.0.1:9", "K8TWQ2MXVHA", "周杰伦"}),
              {folder / "cache", folder / "downloads", folder / "library.db"}) {
    build_window(state);
    state.widgets.root->show();
    auto opening = start_opening_library(state.folders.library_file, backup_folder(state));
    take_library(state, opening);
  }
  AppState state;
};

void settle() { QApplication::processEvents(); }

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmo-library-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const library::ListId big = fill(folder / "library.db");

  std::vector<double> open_ms, first_window_ms, heart_ms, heap_mib;
  for (int run = 0; run < runs; ++run) {
    Player player(folder);
    AppState& state = player.state;
    // The window's first opening reads the fixed lists: 10,000 favourites.
    Clock::time_point start = Clock::now();
    open_library_window(state);
    state.library.window->repaint();
    first_window_ms.push_back(ms_since(start));
    show_library_list(state, library::kQueue);
    state.library.window->repaint();
    settle();

    // The own list, not read yet: the click, its read from the file, the
    // model and the rows painted.
    const std::size_t heap_before = mallinfo2().uordblks;
    start = Clock::now();
    show_library_list(state, big);
    state.library.window->repaint();
    open_ms.push_back(ms_since(start));
    heap_mib.push_back(static_cast<double>(mallinfo2().uordblks - heap_before) / (1024.0 * 1024.0));
    if (state.library.window->model->rowCount() != kTracks) {
      std::fprintf(stderr, "library_window_bench: the list shows %d rows\n",
                   state.library.window->model->rowCount());
      return 1;
    }

    // ♥ in the band on the current track and off again, the favourites shown.
    show_library_list(state, library::kFavourites);
    state.library.window->repaint();
    CurrentTrack current;
    current.rid = TrackId::number(std::to_string(9'000'000 + run));
    current.name = "新歌";
    current.artist = "歌手";
    state.current = current;
    for (int toggle = 0; toggle < 2; ++toggle) {
      settle();
      start = Clock::now();
      enter(state, [&] { toggle_favourite(state); });
      state.library.window->repaint();
      heart_ms.push_back(ms_since(start));
    }
    state.library.store->flush();
  }
  std::filesystem::remove_all(folder);
  std::printf("first_window_ms %.2f\n", median(first_window_ms));
  std::printf("open_ms %.2f\n", median(open_ms));
  std::printf("heart_ms %.2f\n", median(heart_ms));
  std::printf("heap_mib %.2f\n", median(heap_mib));
  return 0;
}
