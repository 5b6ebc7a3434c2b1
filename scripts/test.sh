#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# then the suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, and a short round of fuzzing.
# Any failure or sanitizer report makes it exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
suppressions=$PWD/tests/sanitizers

scripts/install-deps.sh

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

echo "== ThreadSanitizer: workers, the audio lock, seeks and their ranges, the service transfers and their connections, handlers waiting"
VELMO_BUILD_DIR=build-tsan VELMO_CMAKE_ARGS="-DVELMO_SANITIZE=thread" \
  scripts/build.sh service_tests playback_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 \
  -R '^(ServiceClientTest|ConnectionsTest|PlaybackTest|TransportTest|SaveTest|ResponsiveTest|Matrix/HostileServiceTest|StressTest|SoundStateTest|StreamingPlaybackTest|Mp3StreamTest|Outputs/Mp3StreamSeekTest|SeekTest)'

echo "== fuzzing"
scripts/fuzz.sh "${VELMO_FUZZ_SECONDS:-30}"
