#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# then the suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, a short round of fuzzing, and the
# layers below the window built for Windows and tested under Wine.
# Any failure or sanitizer report makes it exit non-zero.
# With --windows: only the Windows stage.
# With --windows-app: only the whole player for Windows, run under Wine
# (builds the Windows libraries first when they are missing). The run without
# arguments ends with that stage when the libraries are already built, and
# says that it skipped it when they are not: building them takes over an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
suppressions=$PWD/tests/sanitizers

scripts/install-deps.sh

windows_stage() {
  echo "== Windows (cross-built, under Wine)"
  VELMO_BUILD_DIR=build-windows VELMO_CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELMO_LOWER_LAYERS_ONLY=ON" \
    scripts/build.sh
  ctest --test-dir build-windows --output-on-failure --parallel "$jobs" --timeout 300
}

if [ "${1:-}" = "--windows" ]; then
  windows_stage
  exit 0
fi

windows_app_stage() {
  echo "== the whole player for Windows, under Wine"
  scripts/install-deps.sh --windows
  scripts/package-windows.sh
  nice -n 10 scripts/build.sh velmo-standin
  scripts/test-windows-app.sh
}

if [ "${1:-}" = "--windows-app" ]; then
  windows_app_stage
  exit 0
fi

echo "== layers"
scripts/check-layers.sh

echo "== build and test"
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
VELMO_BUILD_DIR=build-asan VELMO_CMAKE_ARGS="-DVELMO_SANITIZE=address,undefined" scripts/build.sh
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$suppressions/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

echo "== ThreadSanitizer: workers, the audio lock, seeks and their ranges, the service transfers and their connections, handlers waiting, news to the GUI thread, going on by itself"
VELMO_BUILD_DIR=build-tsan VELMO_CMAKE_ARGS="-DVELMO_SANITIZE=thread" \
  scripts/build.sh service_tests playback_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 \
  -R '^(ServiceClientTest|ConnectionsTest|PlaybackTest|TransportTest|SaveTest|ResponsiveTest|Matrix/HostileServiceTest|StressTest|SoundStateTest|StreamingPlaybackTest|Mp3StreamTest|Outputs/Mp3StreamSeekTest|SeekTest|Field/RangeFaultTest|GuiThreadTest|PlayOrderTest|TracksThatEndAtOnceTest|LyricsPlaybackTest|PagingTest)'

echo "== fuzzing"
scripts/fuzz.sh "${VELMO_FUZZ_SECONDS:-30}"

windows_stage

if deps=$(scripts/build-windows-deps.sh --print-prefix 2>/dev/null); then
  echo "== (the Windows libraries are built, in $deps)"
  windows_app_stage
else
  echo "== the whole player for Windows under Wine: SKIPPED, its libraries are not built here" \
    "(scripts/test.sh --windows-app builds them, 10 to 70 minutes, and runs it)"
fi
