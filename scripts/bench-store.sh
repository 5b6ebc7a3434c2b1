#!/usr/bin/env bash
# The listener's library beside its floor (bench/library_bench.cpp): a list
# of 10,000 entries read into a vector, and one entry added (queued, written
# with its fsync on the library's thread, its outcome back). Twice
# $VELMO_BENCH_RUNS repetitions (default 10), library and floor in random
# order; writes the table into docs/performance.md. Under a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_RUNS:-10}

VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh library_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
isolate_in "$work"
export TMPDIR=$work

echo "the library ($((2 * runs)) repetitions)"
build-bench/bin/library_bench --benchmark_enable_random_interleaving=true \
  --benchmark_repetitions=$((2 * runs)) --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/library.json" --benchmark_out_format=json >/dev/null 2>&1
read -r read_library read_floor add_library add_floor < <(python3 -c '
import json, sys
b = {x["name"]: x["real_time"] for x in json.load(open(sys.argv[1]))["benchmarks"] if x.get("aggregate_name") == "median"}
print(*("%.2f" % b[n + "_median"] for n in ("BM_LibraryReadTenThousand", "BM_FloorReadTenThousand", "BM_LibraryAddOne", "BM_FloorAddOne")))' "$work/library.json")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
table=$(cat <<EOT
| figure | library | floor | ratio | target | met |
|---|---|---|---|---|---|
| a list of 10,000 entries read, \`entries()\` (ms) | $read_library | $read_floor | $(ratio "$read_library" "$read_floor") | — | — |
| one entry added, queued to written (ms) | $add_library | $add_floor | $(ratio "$add_library" "$add_floor") | — | — |
EOT
)
echo "$table"
write_block store "Measured on $(date -u +%Y-%m-%d), medians of $((2 * runs)) repetitions, load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores at the end:

$table"
