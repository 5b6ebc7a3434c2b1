#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# then the suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, a short round of fuzzing, the
# layers below the window built for Windows and tested under Wine, and the
# whole player for Windows under Wine.
# Every stage runs even when one before it failed; at the end one line per
# stage says passed, FAILED or SKIPPED (and why), and any failure or
# sanitizer report makes it exit non-zero.
# With --windows: only the Windows stage.
# With --windows-app: only the whole player for Windows, run under Wine
# (builds the Windows libraries first when they are missing). The run without
# arguments builds the missing ones itself only when that fits in its time
# budget (see windows_app_fits), and says that it skipped the stage otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
suppressions=$PWD/tests/sanitizers
# CI allows 90 minutes for the whole run; this keeps a margin.
budget_minutes=${VELMO_TEST_BUDGET_MINUTES:-80}

summary=()
failed=false
minutes_seconds() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
# Runs stage NAME's commands (a function) in a subshell of their own that
# stops at the first failure, and notes how it went.
stage() {
  local name=$1 begun=$SECONDS status
  shift
  echo "== $name"
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  # The summary names a stage by what its heading says before a colon.
  if [ $status -eq 0 ]; then
    summary+=("passed   ${name%%:*} ($(minutes_seconds $((SECONDS - begun))))")
  else
    summary+=("FAILED   ${name%%:*} (exit status $status after $(minutes_seconds $((SECONDS - begun))))")
    failed=true
  fi
}
# One loud line, and the summary's.
skipped() {
  echo "!!!!!!!! $1: SKIPPED: $2"
  summary+=("SKIPPED  $1: $2")
}
finish() {
  echo "== summary, after $(minutes_seconds "$SECONDS")"
  printf '%s\n' "${summary[@]}"
  ! $failed
}

dependencies() { scripts/install-deps.sh; }

layers() { scripts/check-layers.sh; }

build_and_test() {
  scripts/build.sh
  ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300
}

address_sanitizer() {
  VELMO_BUILD_DIR=build-asan VELMO_CMAKE_ARGS="-DVELMO_SANITIZE=address,undefined" scripts/build.sh
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$suppressions/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600
}

thread_sanitizer() {
  VELMO_BUILD_DIR=build-tsan VELMO_CMAKE_ARGS="-DVELMO_SANITIZE=thread" \
    scripts/build.sh service_tests playback_tests library_tests library_child
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 \
    -R '^(ServiceClientTest|ConnectionsTest|PlaybackTest|TransportTest|SaveTest|ResponsiveTest|Matrix/HostileServiceTest|StressTest|SoundStateTest|StreamingPlaybackTest|Mp3StreamTest|Outputs/Mp3StreamSeekTest|SeekTest|Field/RangeFaultTest|GuiThreadTest|PlayOrderTest|TracksThatEndAtOnceTest|LyricsPlaybackTest|PagingTest|OwnMusicTest|Library(Writer|TwoPlayers|Crash|Backups|FileStates))'
}

fuzzing() { scripts/fuzz.sh "${VELMO_FUZZ_SECONDS:-30}"; }

windows_layers() {
  VELMO_BUILD_DIR=build-windows VELMO_CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELMO_LOWER_LAYERS_ONLY=ON" \
    scripts/build.sh
  ctest --test-dir build-windows --output-on-failure --parallel "$jobs" --timeout 300
}

# Builds the Windows libraries when they are missing (package-windows.sh).
windows_app() {
  scripts/install-deps.sh --windows-app
  scripts/package-windows.sh
  scripts/check-windows-deps.sh
  nice -n 10 scripts/build.sh velmo-standin
  scripts/test-windows-app.sh
}

# The stage without the libraries' build: 49 s on 15 shared cores from
# nothing (the Wine prefix made, the drive 17 s), the player's Release build
# for Windows taking 100 s of the compiler's; with a margin.
app_serial_seconds=60
app_compile_seconds=240

# Whether building the missing Windows libraries, then the stage, still ends
# within the budget, with the cores this machine has; sets $why when not.
why=
windows_app_fits() {
  local plan needed
  if ! plan=$(scripts/build-windows-deps.sh --plan 2>&1); then
    why="the Windows libraries' plan failed: $(echo "$plan" | tail -1)"
    return 1
  fi
  needed=$(echo "$plan" | awk '$1 == "total" { print $2 }')
  [ "$needed" -eq 0 ] && return 0
  local stage_seconds=$((needed + app_serial_seconds + app_compile_seconds / jobs))
  local left=$((budget_minutes * 60 - SECONDS))
  local missing
  missing=$(echo "$plan" | awk '$3 == "build" { printf "%s%s", sep, $1; sep = ", " }')
  if [ "$stage_seconds" -le "$left" ]; then
    echo "== building the missing Windows libraries (${missing:-none, unpacking the seed}): about" \
      "$(minutes_seconds "$needed") with ${VELMO_DEPS_JOBS:-$jobs} jobs, and the stage's $(minutes_seconds $((stage_seconds - needed)));" \
      "$(minutes_seconds "$left") of the ${budget_minutes}-minute budget left"
    return 0
  fi
  why="the Windows libraries ${missing} are not built here, and building them would take about\
 $(minutes_seconds "$needed") with ${VELMO_DEPS_JOBS:-$jobs} jobs, the stage itself $(minutes_seconds $((stage_seconds - needed))) more:\
 past the ${budget_minutes}-minute budget after $(minutes_seconds "$SECONDS")\
 (scripts/test.sh --windows-app builds them and runs it)"
  return 1
}

case "${1:-}" in
  --windows)
    stage "dependencies" dependencies
    stage "Windows (cross-built, under Wine)" windows_layers
    finish
    exit
    ;;
  --windows-app)
    stage "dependencies" dependencies
    stage "the whole player for Windows, under Wine" windows_app
    finish
    exit
    ;;
  "") ;;
  *)
    echo "usage: $0 [--windows | --windows-app]" >&2
    exit 2
    ;;
esac

stage "dependencies" dependencies
stage "layers" layers
stage "build and test" build_and_test
stage "AddressSanitizer and UndefinedBehaviorSanitizer" address_sanitizer
stage "ThreadSanitizer: workers, the audio lock, seeks and their ranges, the service transfers and their connections, handlers waiting, news to the GUI thread, going on by itself, the library's thread" \
  thread_sanitizer
stage "fuzzing" fuzzing
stage "Windows (cross-built, under Wine)" windows_layers
if windows_app_fits; then
  stage "the whole player for Windows, under Wine" windows_app
else
  skipped "the whole player for Windows, under Wine" "$why"
fi
finish
