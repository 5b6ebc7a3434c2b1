# shellcheck shell=bash
# What the benchmark scripts share; sourced from the repository's root.

# Writes a four-minute track at 128 kbit/s, like a real one (about 3.8 MB),
# into FILE.
make_long_track() { scripts/make-bench-track.sh "$1"; }

# Points the home and XDG folders into WORK/home, Qt at no display and SDL at
# no sound card: nothing a benchmark runs touches the real ones.
isolate_in() {
  export HOME=$1/home XDG_CACHE_HOME=$1/home/cache XDG_CONFIG_HOME=$1/home/config
  export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
  mkdir -p "$HOME"
}

# The line that goes before a table: other work on the machine shows in the
# figures, so the load goes with them.
measured_note() { echo "Measured on $(date -u +%Y-%m-%d), load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores at the end."; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "median (min–max)" of the numbers in FILE, with PRECISION decimals.
spread() {
  local m
  m=$(median <"$1")
  sort -g "$1" | awk -v m="$m" -v p="$2" 'NR == 1 { lo = $1 } { hi = $1 }
    END { printf "%.*f (%.*f–%.*f)", p, m, p, lo, p, hi }'
}

# Waits up to SECONDS for FILE to hold a line matching PATTERN.
wait_for() {
  local file=$1 pattern=$2 deadline=$((SECONDS + $3))
  until grep -q "$pattern" "$file" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# CPU of one command, all its threads, counted second by second (perf's task
# clock), into FILE; cpu_after FILE S sums the seconds after the first S, and
# S = -1 sums the whole run.
cpu_by_second() {
  local out=$1
  shift
  perf stat -I 1000 -x, -e task-clock -o "$out" "$@" >/dev/null 2>&1
}
cpu_after() { awk -F, -v from="$2" '$4 == "task-clock" && $1 > from + 0.5 { ms += $2 } END { printf "%.3f\n", ms / 1000 }' "$1"; }

# Puts TEXT between the <!-- NAME:begin --> and <!-- NAME:end --> markers of
# docs/performance.md.
write_block() {
  python3 - "$1" "$2" <<'PY'
import re, sys
name, text = sys.argv[1:]
path = "docs/performance.md"
doc = open(path).read()
block = f"<!-- {name}:begin -->\n{text}\n<!-- {name}:end -->"
doc, found = re.subn(rf"<!-- {name}:begin -->.*?<!-- {name}:end -->", lambda _: block, doc, flags=re.S)
if not found:
    sys.exit(f"{path} has no {name}:begin and {name}:end markers")
open(path, "w").write(doc)
PY
  echo "written to docs/performance.md"
}
