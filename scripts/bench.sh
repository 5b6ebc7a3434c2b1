#!/usr/bin/env bash
# Measures the player beside floors that do only the bare work with the same
# libraries, each figure the median of $VELMO_BENCH_RUNS runs (default 10),
# prints the table and writes it into docs/performance.md. Takes about 15
# minutes: the playback figures alone play for a minute per run each. Then the
# time to first sound and the GUI stalls over shaped links (a few minutes
# more, as root), with the silence between two tracks when the player goes on
# by itself, the pages after a search's first, and the real layout (an HTTPS
# content host); `scripts/bench.sh --links` measures only those, `--gap` only
# the gap, `--pages` only the pages, `--real` only the real layout, `--link
# "RTT MBIT"` only the player's first sound on that link, `--seeks` only the
# far seeks (in the four-minute and the sixty-minute track) and ▶| during the
# download, printed and not written. The
# volume's and the saves' figures come before them; `scripts/bench.sh
# --volume` and `--saves` measure only those, `--startup [PROBE...]` only
# the start-up, in rounds that take turns (scripts/bench-startup.sh);
# `--library` only the library window's (scripts/bench-library.sh), `--store`
# only the library's store beside its floor (scripts/bench-store.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
[ "${1:-}" = "--links" ] && exec scripts/bench-links.sh
[ "${1:-}" = "--gap" ] && exec scripts/bench-links.sh --gap
[ "${1:-}" = "--pages" ] && exec scripts/bench-links.sh --pages
[ "${1:-}" = "--real" ] && exec scripts/bench-links.sh --real
[ "${1:-}" = "--link" ] && exec scripts/bench-links.sh "$@"
[ "${1:-}" = "--seeks" ] && exec scripts/bench-links.sh --seeks
[ "${1:-}" = "--volume" ] && exec scripts/bench-volume.sh
[ "${1:-}" = "--saves" ] && exec scripts/bench-saves.sh
[ "${1:-}" = "--library" ] && exec scripts/bench-library.sh
[ "${1:-}" = "--store" ] && exec scripts/bench-store.sh
[ "${1:-}" = "--startup" ] && shift && exec scripts/bench-startup.sh "$@"
runs=${VELMO_BENCH_RUNS:-10}
play_seconds=${VELMO_BENCH_PLAY_SECONDS:-60}
idle_seconds=30

scripts/install-deps.sh --bench
VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh velmo-bench-probe floor_window floor_play service_bench velmo-standin
bin=$PWD/build-bench/bin
work=$(mktemp -d)
trap 'kill "${standin_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

isolate_in "$work"

track=$work/long-track.mp3
scripts/make-bench-track.sh "$track"

"$bin/velmo-standin" --extra-track "$track" >"$work/standin.out" &
standin_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/standin.out" && break; sleep 0.05; done
export VELMO_SERVICE_HOST=$(sed -n 's/.*listening on //p' "$work/standin.out")
export VELMO_BENCH_LONG_TRACK=$track

# Peak resident memory (MiB) of one command.
peak_mib() { /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1; awk '{ printf "%.1f\n", $1 / 1024 }' "$work/time"; }
# Everything has started and the sound is on by then.
settle_seconds=3

echo "start-up"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/startup.json" \
  "$bin/velmo-bench-probe idle 0" "$bin/floor_window 0" >/dev/null
read -r startup_player startup_floor < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(*("%.1f" % (x["median"] * 1000) for x in r))' "$work/startup.json")

echo "memory"
idle_mib=$(for _ in $(seq "$runs"); do peak_mib "$bin/velmo-bench-probe" idle 0; done | median)
idle_floor_mib=$(for _ in $(seq "$runs"); do peak_mib "$bin/floor_window" 0; done | median)
playing_mib=$(for _ in $(seq "$runs"); do peak_mib "$bin/velmo-bench-probe" play 5; done | median)
seeking_mib=$(for _ in $(seq "$runs"); do peak_mib "$bin/velmo-bench-probe" seeks 8; done | median)
lyrics_mib=$(for _ in $(seq "$runs"); do peak_mib "$bin/velmo-bench-probe" lyrics 5; done | median)

echo "search and time to sound"
# Player and floor repetitions in random order, twice as many: on two shared
# cores a drift of the machine then falls on both sides alike.
"$bin/service_bench" --benchmark_enable_random_interleaving=true --benchmark_repetitions=$((2 * runs)) \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/service.json" --benchmark_out_format=json >/dev/null 2>&1
read -r search_player search_floor sound_player sound_floor < <(python3 -c '
import json, sys
b = {x["name"]: x["real_time"] for x in json.load(open(sys.argv[1]))["benchmarks"] if x.get("aggregate_name") == "median"}
print(*("%.2f" % b[n + "_median"] for n in ("BM_PlayerSearch", "BM_FloorSearch", "BM_PlayerTimeToSound", "BM_FloorTimeToSound")))' "$work/service.json")

echo "playback and idle CPU (${runs} rounds of $((settle_seconds + play_seconds)) s)"
: >"$work/player.cpu"; : >"$work/player.whole"; : >"$work/floor.cpu"; : >"$work/floor.whole"
: >"$work/mpv.cpu"; : >"$work/idle.cpu"; : >"$work/lyrics.cpu"
length=$((settle_seconds + play_seconds))
for round in $(seq "$runs"); do
  # Side by side: CPU time is what counts, and a round takes one playing time.
  pids=()
  cpu_by_second "$work/player.$round" "$bin/velmo-bench-probe" play "$length" & pids+=($!)
  cpu_by_second "$work/floor.$round" "$bin/floor_play" "$track" "$length" & pids+=($!)
  cpu_by_second "$work/mpv.$round" mpv --no-config --really-quiet --ao=null --vo=null --length="$length" "$track" & pids+=($!)
  cpu_by_second "$work/idle.$round" "$bin/velmo-bench-probe" idle $((settle_seconds + idle_seconds)) & pids+=($!)
  wait "${pids[@]}"
  # The lyrics window after the others: five side by side would crowd two cores.
  cpu_by_second "$work/lyrics.$round" "$bin/velmo-bench-probe" lyrics "$length"
  cpu_after "$work/lyrics.$round" "$settle_seconds" >>"$work/lyrics.cpu"
  cpu_after "$work/player.$round" "$settle_seconds" >>"$work/player.cpu"
  cpu_after "$work/player.$round" -1 >>"$work/player.whole"
  cpu_after "$work/floor.$round" "$settle_seconds" >>"$work/floor.cpu"
  cpu_after "$work/floor.$round" -1 >>"$work/floor.whole"
  cpu_after "$work/mpv.$round" "$settle_seconds" >>"$work/mpv.cpu"
  cpu_after "$work/idle.$round" "$settle_seconds" >>"$work/idle.cpu"
done
cpu_player=$(median <"$work/player.cpu")
cpu_floor=$(median <"$work/floor.cpu")
cpu_mpv=$(median <"$work/mpv.cpu")
cpu_lyrics=$(median <"$work/lyrics.cpu")
whole_player=$(median <"$work/player.whole")
whole_floor=$(median <"$work/floor.whole")
idle_cpu=$(median <"$work/idle.cpu")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
check() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "yes" : "NO" }'; }
# The ratio, target and met cells of a figure measured against its floor.
against_floor() {
  printf '%s | ≤ %s× | %s' "$(ratio "$1" "$2")" "$3" "$(check "$(awk -v a="$1" -v b="$2" 'BEGIN { print a / b }')" "$3")"
}
table=$(cat <<EOT
| figure | player | floor | ratio | target | met |
|---|---|---|---|---|---|
| start-up (ms) | $startup_player | $startup_floor | $(against_floor "$startup_player" "$startup_floor" 1.2) |
| memory idle (MiB) | $idle_mib | $idle_floor_mib | $(ratio "$idle_mib" "$idle_floor_mib") | ≤ 35 MiB | $(check "$idle_mib" 35) |
| memory playing (MiB) | $playing_mib | — | — | ≤ 44 MiB | $(check "$playing_mib" 44) |
| memory playing, a seek a second (MiB) | $seeking_mib | — | — | ≤ 46 MiB | $(check "$seeking_mib" 46) |
| memory playing, lyrics window open (MiB) | $lyrics_mib | — | — | ≤ 50 MiB | $(check "$lyrics_mib" 50) |
| search (ms) | $search_player | $search_floor | $(against_floor "$search_player" "$search_floor" 1.1) |
| time to sound (ms) | $sound_player | $sound_floor | $(against_floor "$sound_player" "$sound_floor" 1.1) |
| playback CPU (s per ${play_seconds} s of playing) | $cpu_player | $cpu_floor (mpv: $cpu_mpv) | $(against_floor "$cpu_player" "$cpu_floor" 1.15) |
| playback CPU, lyrics window following (s per ${play_seconds} s) | $cpu_lyrics | $cpu_floor | $(against_floor "$cpu_lyrics" "$cpu_floor" 1.3) |
| whole run: start, search, download, ${play_seconds} s of playing (s) | $whole_player | $whole_floor | $(ratio "$whole_player" "$whole_floor") | — | — |
| idle CPU (s per ${idle_seconds} s) | $idle_cpu | — | — | < 0.05 s | $(check "$idle_cpu" 0.049) |
EOT
)
echo "$table"

write_block bench "Measured on $(date -u +%Y-%m-%d), medians of $runs runs, load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores at the end:

$table"

kill "$standin_pid" 2>/dev/null || true
VELMO_BENCH_LONG_TRACK=$track scripts/bench-volume.sh
VELMO_BENCH_LONG_TRACK=$track scripts/bench-saves.sh
scripts/bench-library.sh
scripts/bench-store.sh
VELMO_BENCH_LONG_TRACK=$track scripts/bench-links.sh
