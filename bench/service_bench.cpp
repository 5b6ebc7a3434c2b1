// The player's search and its time to sound, each beside the bare work with
// the same libraries, against the stand-in service on loopback.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "app/choice/playback_handlers.h"
#include "app/search/search.h"
#include "app/window.h"
#include "playback/audio.h"
#include "playback/player.h"
#include "polling.h"
#include "service/requests.h"
#include "standin.h"

namespace {

using velmo::testing_support::poll_until;

standin::StandIn& service() {
  static standin::StandIn instance([] {
    auto catalogue = standin::default_catalogue();
    catalogue.push_back(standin::benchmark_track(std::getenv("VELMO_BENCH_LONG_TRACK")));
    return catalogue;
  }());
  return instance;
}

// One folder per process, so that two runs side by side keep to their own files.
std::filesystem::path scratch() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmo-bench-" + std::to_string(getpid()));
  return folder;
}

velmo::AppState& player() {
  static velmo::AppState state(velmo::ServiceClient({service().host(), "K8TWQ2MXVHA", "周杰伦"}),
                               {scratch() / "cache", scratch() / "downloads"});
  static const bool built = [] {
    velmo::build_window(state);
    return true;
  }();
  (void)built;
  return state;
}

size_t to_string(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

size_t to_file(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void bare_get(const std::string& url, curl_write_callback write, void* sink) {
  CURL* handle = curl_easy_init();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
  curl_easy_perform(handle);
  curl_easy_cleanup(handle);
}

void BM_PlayerSearch(benchmark::State& bench) {
  velmo::AppState& state = player();
  for (auto _ : bench) velmo::get_data(state, "周杰伦", 1);
  if (state.results->size() != 30) bench.SkipWithError("the search listed no 30 rows");
}

void BM_FloorSearch(benchmark::State& bench) {
  const std::string url = velmo::search_request_url(service().host(), "周杰伦", 1);
  for (auto _ : bench) {
    std::string body;
    bare_get(url, to_string, &body);
    benchmark::DoNotOptimize(nlohmann::json::parse(body));
  }
}

// Fine beside a figure in milliseconds. No limit: every worker ends.
constexpr std::chrono::microseconds kPollInterval{50};
constexpr std::chrono::milliseconds kNoEnd = std::chrono::hours(1);

bool playing() { return velmo::player::sound_state() == velmo::player::SoundState::playing; }

void BM_PlayerTimeToSound(benchmark::State& bench) {
  velmo::AppState& state = player();
  velmo::get_data(state, standin::kBenchmarkKeyword, 1);
  for (auto _ : bench) {
    velmo::play_num(state, 0);
    // Sound starts while the download goes on. A spinning wait would take a
    // core from the worker and the server.
    poll_until([] { return playing() || velmo::player::live_workers() == 0; }, kNoEnd, kPollInterval);
    bench.PauseTiming();
    if (!playing()) bench.SkipWithError("no sound");
    poll_until([] { return velmo::player::live_workers() == 0; }, kNoEnd, kPollInterval);
    velmo::player::stop();
    bench.ResumeTiming();
  }
}

void BM_FloorTimeToSound(benchmark::State& bench) {
  const std::string url = service().mp3_url(standin::kBenchmarkTrackRid);
  std::filesystem::create_directories(scratch());
  const std::string file = (scratch() / "floor.mp3").string();
  Mix_Music* loaded = nullptr;
  for (auto _ : bench) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    bare_get(url, to_file, out);
    std::fclose(out);
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    Mix_PlayMusic(music, 1);
    if (loaded != nullptr) Mix_FreeMusic(loaded);
    loaded = music;
    bench.PauseTiming();
    if (Mix_PlayingMusic() == 0) bench.SkipWithError("no sound");
    Mix_HaltMusic();
    // Each round writes a new file: overwriting the last one would have ext4
    // flush it to the disk on close, work the least download does not do.
    std::filesystem::remove(file);
    bench.ResumeTiming();
  }
}

BENCHMARK(BM_PlayerSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerTimeToSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorTimeToSound)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication application(argc, argv);
  // Both sides play into one output opened the player's way.
  velmo::player::open_output();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(scratch());
  std::fflush(stdout);
  std::_Exit(0);
}
