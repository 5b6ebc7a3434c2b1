#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 600). New inputs go to build-fuzz/corpus; the seeds in
# tests/fuzz/corpus stay as they are. Exits non-zero on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
targets=(search_answer client_search_answer address_answer track_file_name lyrics lrc range_answer library_import mp3_tags)

CC=clang CXX=clang++ VELMO_BUILD_DIR=build-fuzz \
  VELMO_CMAKE_ARGS="-DVELMO_FUZZ=ON -DVELMO_SANITIZE=address,undefined" \
  scripts/build.sh "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  build-fuzz/bin/fuzz_"$target" "$corpus" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crash-"$target"- 2>&1 | tail -n 12
done
