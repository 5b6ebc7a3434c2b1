#!/usr/bin/env bash
# Start-up alone, as bench.sh takes it: hyperfine -N over the whole process,
# from exec until the window is shown and the event loop first idles
# (velmo-bench-probe idle 0), beside the bare window (floor_window 0).
# $VELMO_BENCH_ROUNDS rounds (default 10) of $VELMO_BENCH_RUNS runs of each
# (default 10); the rounds take turns, in the opposite order every other
# round, so that a drift of the shared machine falls on all alike. Further
# arguments are other builds' velmo-bench-probe, measured in the same rounds
# (an earlier build, for a before and after). Prints, for each, the median
# (min–max) and the middle half of every run, its ratio to the floor, and the
# load average at every round. Writes nothing into docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_RUNS:-10}
rounds=${VELMO_BENCH_ROUNDS:-10}

scripts/install-deps.sh --bench
VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh velmo-bench-probe floor_window
bin=$PWD/build-bench/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
isolate_in "$work"

commands=("$bin/velmo-bench-probe idle 0" "$bin/floor_window 0")
for other in "$@"; do commands+=("$(realpath "$other") idle 0"); done

: >"$work/load"
for round in $(seq "$rounds"); do
  order=("${commands[@]}")
  if [ $((round % 2)) -eq 0 ]; then
    order=()
    for ((i = ${#commands[@]} - 1; i >= 0; i--)); do order+=("${commands[i]}"); done
  fi
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
  # Its warnings of outliers would come every round: the spread below says it.
  if ! hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/round.$round.json" "${order[@]}" \
    >/dev/null 2>"$work/hyperfine.err"; then
    cat "$work/hyperfine.err" >&2
    exit 1
  fi
  echo "round $round of $rounds, load average $(tail -1 "$work/load")"
done

python3 - "$work" "$rounds" "${commands[@]}" <<'PY'
import json, statistics, sys
work, rounds, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {c: [] for c in commands}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{work}/round.{r}.json"))["results"]:
        times[result["command"]] += [t * 1000 for t in result["times"]]
floor = statistics.median(times[commands[1]])
# Each round's median against the floor's in the same round: a drift
# between rounds falls out.
paired = {c: [] for c in commands}
for r in range(1, rounds + 1):
    medians = {x["command"]: x["median"] for x in json.load(open(f"{work}/round.{r}.json"))["results"]}
    for c in commands:
        paired[c].append(medians[c] / medians[commands[1]])
for c in commands:
    t = sorted(times[c])
    q = statistics.quantiles(t, n=4)
    m = statistics.median(t)
    print(f"{c}: {m:.1f} ms ({t[0]:.1f}–{t[-1]:.1f}), middle half {q[0]:.1f}–{q[2]:.1f}, "
          f"{len(t)} runs, {m / floor:.2f}× the floor; round by round "
          f"{statistics.median(paired[c]):.2f}× ({min(paired[c]):.2f}–{max(paired[c]):.2f})")
load = sorted(float(x) for x in open(f"{work}/load"))
print(f"load average {load[0]:.1f} to {load[-1]:.1f} over the rounds")
PY
