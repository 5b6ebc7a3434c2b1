#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMO_BUILD_DIR): every target, or
# only the targets named as arguments. $VELMO_CMAKE_ARGS adds configure
# options (sanitizers, fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMO_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${VELMO_BUILD_TYPE:-RelWithDebInfo}" \
  ${VELMO_CMAKE_ARGS:-} >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
