#!/usr/bin/env bash
# The volume on loopback: how soon a change is heard, and the playback CPU
# with the volume applied beside the floor. $VELMO_BENCH_RUNS runs of each
# (default 10), $VELMO_BENCH_PLAY_SECONDS of playing per CPU round (default
# 60); writes the table into docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_RUNS:-10}
play_seconds=${VELMO_BENCH_PLAY_SECONDS:-60}
# Everything has started and the sound is on by then (as in bench.sh).
settle_seconds=3

scripts/install-deps.sh --bench
VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh velmo-bench-probe floor_play velmo-standin first_sound unbuffered_output
bin=$PWD/build-bench/bin
unbuffered_output=$(find "$PWD/build-bench" -name libunbuffered_output.so -print -quit)
work=$(mktemp -d)
cleanup() {
  for pid in ${reader_pid:-} ${runner_pid:-} ${standin_pid:-}; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

isolate_in "$work"

# bench.sh hands over the four-minute track it made; alone, make it here.
track=${VELMO_BENCH_LONG_TRACK:-}
if [ -z "$track" ] || [ ! -f "$track" ]; then
  track=$work/long-track.mp3
  make_long_track "$track"
fi
# A stand-in of its own for each part: the first part kills players in the
# middle of their downloads.
start_standin() {
  if [ -n "${standin_pid:-}" ]; then kill "$standin_pid" 2>/dev/null || true; fi
  "$bin/velmo-standin" --extra-track "$track" >"$work/standin.out" &
  standin_pid=$!
  for _ in $(seq 100); do grep -q 'listening on' "$work/standin.out" && break; sleep 0.05; done
  VELMO_SERVICE_HOST=$(sed -n 's/.*listening on //p' "$work/standin.out")
  export VELMO_SERVICE_HOST
}
start_standin

echo "volume change heard ($runs runs)"
# The player, muted, plays the long track into a FIFO through SDL's disk
# driver, in real time; a second in, the probe unmutes and prints the moment
# right before the handler; bench/first_sound prints when the first audible
# sample arrives (see the shaped-link benchmark in docs/performance.md).
: >"$work/heard"
for _ in $(seq "$runs"); do
  fifo=$work/sound.fifo
  rm -f "$fifo" "$work/sound.out" "$work/run.out"
  mkfifo "$fifo"
  "$bin/first_sound" "$fifo" >"$work/sound.out" &
  reader_pid=$!
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$fifo LD_PRELOAD=$unbuffered_output VELMO_UNBUFFERED_FILE=$fifo \
    "$bin/velmo-bench-probe" volume >"$work/run.out" 2>"$work/run.err" &
  runner_pid=$!
  wait_for "$work/sound.out" . 20 || { echo "bench-volume.sh: no sound within 20 s" >&2; exit 1; }
  kill -KILL "$runner_pid" 2>/dev/null || true
  wait "$runner_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  runner_pid=''
  reader_pid=''
  awk -v a="$(sed -n 's/^set_ns //p' "$work/run.out")" -v b="$(cat "$work/sound.out")" \
    'BEGIN { printf "%.1f\n", (b - a) / 1e6 }' | tee -a "$work/heard"
done
heard=$(median <"$work/heard")

echo "playback CPU at half volume ($runs rounds of $((settle_seconds + play_seconds)) s)"
# The player plays at 50 % (its samples scaled by 0.125), read from its
# settings file; the floor plays the same file as decoded. Beside them the
# player at 100 %, whose samples go out as decoded (bench.sh's playback
# figure): the difference is what scaling costs.
start_standin
mkdir -p "$work/half/velmo"
printf '[General]\nvolume=50\nmuted=false\n' >"$work/half/velmo/settings.ini"
: >"$work/player.cpu"; : >"$work/full.cpu"; : >"$work/floor.cpu"
length=$((settle_seconds + play_seconds))
for round in $(seq "$runs"); do
  pids=()
  XDG_CONFIG_HOME=$work/half cpu_by_second "$work/player.$round" "$bin/velmo-bench-probe" play "$length" & pids+=($!)
  cpu_by_second "$work/full.$round" "$bin/velmo-bench-probe" play "$length" & pids+=($!)
  cpu_by_second "$work/floor.$round" "$bin/floor_play" "$track" "$length" & pids+=($!)
  wait "${pids[@]}"
  cpu_after "$work/player.$round" "$settle_seconds" >>"$work/player.cpu"
  cpu_after "$work/full.$round" "$settle_seconds" >>"$work/full.cpu"
  cpu_after "$work/floor.$round" "$settle_seconds" >>"$work/floor.cpu"
done
cpu_player=$(median <"$work/player.cpu")
cpu_full=$(median <"$work/full.cpu")
cpu_floor=$(median <"$work/floor.cpu")

table=$(cat <<EOT
| figure | player | floor | ratio | target | met |
|---|---|---|---|---|---|
| volume change heard (ms), median (min–max) | $(spread "$work/heard" 1) | — | — | ≤ 25 ms | $(awk -v v="$heard" 'BEGIN { print (v <= 25) ? "yes" : "NO" }') |
| playback CPU at 50 % volume (s per ${play_seconds} s of playing; at 100 % in the same rounds: $cpu_full) | $cpu_player | $cpu_floor | $(awk -v a="$cpu_player" -v b="$cpu_floor" 'BEGIN { printf "%.2f×", a / b }') | ≤ 1.25× | $(awk -v a="$cpu_player" -v b="$cpu_floor" 'BEGIN { print (a / b <= 1.25) ? "yes" : "NO" }') |
EOT
)
echo "$table"

write_block volume "Measured on $(date -u +%Y-%m-%d), medians of $runs runs, load average $(cut -d' ' -f1 /proc/loadavg) on two cores at the end:

$table"
