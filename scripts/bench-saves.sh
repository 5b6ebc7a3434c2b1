#!/usr/bin/env bash
# Saves on loopback: a four-minute track that has arrived whole, copied from
# the cache and tagged (its cover fetched from the stand-in), and the GUI thread's longest stall while a save's progress
# follows a download paced at 2 MB/s. $VELMO_BENCH_RUNS runs (default 10);
# writes the table into docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_RUNS:-10}

VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh velmo-bench-probe velmo-standin
bin=$PWD/build-bench/bin
work=$(mktemp -d)
trap 'kill "${standin_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

isolate_in "$work"

track=${VELMO_BENCH_LONG_TRACK:-}
if [ -z "$track" ] || [ ! -f "$track" ]; then
  track=$work/long-track.mp3
  make_long_track "$track"
fi
"$bin/velmo-standin" --extra-track "$track" --pace 2000000 >"$work/standin.out" &
standin_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/standin.out" && break; sleep 0.05; done
export VELMO_SERVICE_HOST=$(sed -n 's/.*listening on //p' "$work/standin.out")

echo "saves ($runs runs)"
: >"$work/copy"; : >"$work/stall"; : >"$work/idle"
for _ in $(seq "$runs"); do
  rm -rf "$HOME/Music"
  "$bin/velmo-bench-probe" saves >"$work/run.out" 2>"$work/run.err" || { cat "$work/run.err" >&2; exit 1; }
  sed -n 's/^copy_save_ms //p' "$work/run.out" | tee -a "$work/copy"
  sed -n 's/^idle_stall_ms //p' "$work/run.out" >>"$work/idle"
  sed -n 's/^save_stall_ms //p' "$work/run.out" | tee -a "$work/stall"
done
copy=$(median <"$work/copy")
stall=$(median <"$work/stall")
check() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "yes" : "NO" }'; }
table=$(cat <<EOT
| figure | player, median (min–max) | floor: playing, no save | target | met |
|---|---|---|---|---|
| save of a four-minute track that has arrived whole (a copy, tagged), handler to box (ms) | $(spread "$work/copy" 1) | — | ≤ 50 | $(check "$copy" 50) |
| GUI thread's longest stall while a save's progress follows a 2 MB/s download (ms) | $(spread "$work/stall" 1) | $(spread "$work/idle" 1) | ≤ 16 | $(check "$stall" 16) |
EOT
)
echo "$table"
write_block saves "Measured on $(date -u +%Y-%m-%d), $runs runs, load average $(cut -d' ' -f1 /proc/loadavg):

$table"
