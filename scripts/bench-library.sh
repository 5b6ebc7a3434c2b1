#!/usr/bin/env bash
# 我的音乐 over a library of 10,000-track lists (bench/library_window_bench.cpp):
# a list shown from its click to its rows painted, a ♥ shown in the
# favourites, the heap an open list holds; medians of $VELMO_BENCH_RUNS runs
# (default 10). Writes the table into docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_RUNS:-10}

VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh library_window_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
isolate_in "$work"

build-bench/bin/library_window_bench "$runs" 2>/dev/null >"$work/figures"
figure() { awk -v name="$1" '$1 == name { print $2 }' "$work/figures"; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "yes" : "NO" }'; }
open_ms=$(figure open_ms)
first_ms=$(figure first_window_ms)
heart_ms=$(figure heart_ms)
heap=$(figure heap_mib)

table=$(cat <<EOT
| figure | measured | target | met |
|---|---|---|---|
| a 10,000-track list shown: the click, its read from the file, the model, the rows painted (ms) | $open_ms | ≤ 100 | $(met "$open_ms" 100) |
| the window's first opening, on 10,000 favourites (ms) | $first_ms | — | — |
| ♥ in the band until the 10,000 favourites shown have it, painted (ms) | $heart_ms | ≤ 16 | $(met "$heart_ms" 16) |
| heap a 10,000-track list holds once open (MiB) | $heap | ≤ 5 | $(met "$heap" 5) |
EOT
)
echo "$table"
write_block library "$(measured_note) Medians of $runs runs, Qt offscreen:

$table"
