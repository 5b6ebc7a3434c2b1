// The LRC reader over the worst lyrics within its limits and past them: each
// is read in time and memory in proportion to its size, well under the
// 100 ms the window may wait. Run alone: build-bench/bin/lrc_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "service/lrc.h"
#include "service/lyrics_answer.h"

namespace {

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// As many lines as the limit allows, each with its own words as long as fit.
std::string most_lines() {
  const velmo::LrcLimits limits;
  std::string lrc;
  const std::size_t words = limits.max_bytes / limits.max_lines - 20;
  for (std::size_t i = 0; i < limits.max_lines; ++i) {
    const std::string number = std::to_string(i);
    lrc +=
        velmo::lrc_line(std::chrono::milliseconds(i * 10), number + std::string(words - number.size(), 'x'));
    lrc += '\n';
  }
  return lrc;
}

// As many tags as allowed on lines of words as long as allowed.
std::string most_tags() {
  const velmo::LrcLimits limits;
  const std::string line =
      repeated("[0:1]", limits.max_tags_per_line) + repeated("&amp;", limits.max_text_bytes / 5) + "\n";
  return repeated(line, limits.max_lines / limits.max_tags_per_line);
}

// The lyrics answer of the field: 400,000 tags before 1.5 MB of text in one line.
std::string amplifying_answer() {
  return velmo::lrc_from_lyrics_answer(R"({"code":200,"data":{"lrclist":[{"time":"0","lineLyric":")" +
                                       repeated("[0:0]", 400'000) + std::string(1'500'000, 'x') + R"("}]}})");
}

void read(benchmark::State& state, const std::string& lrc) {
  std::size_t lines = 0;
  for (auto _ : state) {
    velmo::Lyrics lyrics = velmo::parse_lrc(lrc);
    lines = lyrics.lines.size();
    benchmark::DoNotOptimize(lyrics);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lrc.size()));
  state.counters["lines"] = static_cast<double>(lines);  // 0 past a limit
}

void BM_MostLines(benchmark::State& state) { read(state, most_lines()); }
void BM_MostTags(benchmark::State& state) { read(state, most_tags()); }
void BM_AmplifyingAnswer(benchmark::State& state) { read(state, amplifying_answer()); }
void BM_TenMegabyteFile(benchmark::State& state) {
  read(state, repeated("[00:01.00]a line of a song\n", 400'000));
}

BENCHMARK(BM_MostLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MostTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmplifyingAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenMegabyteFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
