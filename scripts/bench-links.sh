#!/usr/bin/env bash
# Time to first sound and the GUI thread's longest stall over shaped links:
# the stand-in service in one network namespace, the player in another,
# joined by bench/delay_line (half the round trip each way) with a tbf qdisc
# for the rate on either side. Beside the player: mpv streaming the same MP3
# address, and the limit of two round trips plus the first 4 KB at the link
# rate. $VELMO_BENCH_LINK_RUNS runs per link (default 5), player and mpv in
# turn; writes the table into docs/performance.md. Also the silence between
# two tracks when the player goes on by itself, on loopback and on the link
# marked below; `--gap` measures only that. And on the link the GUI stalls
# are taken on, the pages after a search's first while the list scrolls at
# a reading pace; `--pages` measures only those. Then the layout the world
# has: the search and the look-up on one host whose web interface refuses,
# the MP3 on a content host of its own over HTTPS (TLS 1.3, a certificate
# from a CA made here, trusted in the player's namespace only); `--real`
# measures only that. `--link "RTT MBIT"` measures only the player's first
# sound on that one link (no mpv, no further runs) and prints it beside the
# limit, writing nothing. `--seeks` measures only the player's far seeks (in
# the four-minute track and in the sixty-minute one, $VELMO_BENCH_HOUR_TRACK
# if it names one) and its ▶| during the download, on the two links they are
# taken on, and prints their rows, writing nothing. Needs root (namespaces).
set -euo pipefail
# Network namespaces and TUN devices need root.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=VELMO_BENCH_LINK_RUNS,VELMO_BENCH_LONG_TRACK,VELMO_BENCH_HOUR_TRACK "$0" "$@"
fi
cd "$(dirname "$0")/.."
source scripts/bench-common.sh
runs=${VELMO_BENCH_LINK_RUNS:-5}
# Round trip (ms) and rate (Mbit/s) of each link; the GUI stalls are taken on
# the one marked.
links=("50 8" "150 2" "20 100")
stall_link="150 2"
# The link the gap between tracks is measured on, besides loopback.
gap_link="150 2"
# The link of the real layout, and how long its content host keeps an idle
# connection open (the probe's mode "later" waits longer than that).
real_link="50 8"
content_idle_seconds=3
content_port=8443
gap_only=
real_only=
if [ "${1:-}" = "--gap" ]; then
  links=("$gap_link")
  gap_only=yes
fi
pages_only=
if [ "${1:-}" = "--pages" ]; then
  links=("$stall_link")
  pages_only=yes
fi
if [ "${1:-}" = "--real" ]; then
  links=()
  real_only=yes
fi
link_only=
if [ "${1:-}" = "--link" ]; then
  links=("${2:?--link needs \"RTT MBIT\"}")
  link_only=yes
fi
seeks_only=
if [ "${1:-}" = "--seeks" ]; then
  links=("150 2" "20 100")
  seeks_only=yes
fi
# Further runs of the player on some links, as the probe's MODE[:limited]
# (bench/probe.cpp): a click at once after the rows, held to 40 % of a core
# as on a busy machine; a click two seconds after them; ▶| while the track
# still downloads; a seek within the track once it has arrived (no network
# then: as on loopback); a seek to 3:00 ten seconds in, past what has
# arrived, beside mpv doing the same; the same to 50:00 of the sixty-minute
# track (a mode with -long plays that track), on the fast link a second in
# (ten seconds in, the whole track has arrived there); ▶| 0.3 s after the
# double-click of the sixty-minute track, early in its download (the
# four-minute track arrives whole in 0.3 s there, and the sound of a track
# whose download has ended plays on until the next one sounds: no onset).
declare -A extras=(["50 8"]="late" ["150 2"]="late next seek-far seek-far-long"
  ["20 100"]="at-once:limited late seek-near next-early-long seek-far-long-soon")
declare -A extra_names=([at-once:limited]="click at once, 40 % of a core" [late]="click 2 s after the rows"
  [next]="▶| during the download" [seek-near]="seek within what has arrived, to the first sound there"
  [seek-far]="seek to 3:00 10 s in, past what has arrived (mpv: the same seek)"
  [seek-far-long]="seek to 50:00 of the 60-minute track 10 s in, past what has arrived"
  [seek-far-long-soon]="seek to 50:00 of the 60-minute track 1 s in, past what has arrived"
  [next-early-long]="▶| 0.3 s into the download of the 60-minute track")
if [ -n "$seeks_only" ]; then
  extras=(["150 2"]="next seek-far seek-far-long" ["20 100"]="next-early-long seek-far-long-soon")
fi

scripts/install-deps.sh --bench
VELMO_BUILD_DIR=build-bench VELMO_BUILD_TYPE=Release VELMO_CMAKE_ARGS=-DVELMO_BENCH=ON \
  scripts/build.sh velmo-bench-probe velmo-standin delay_line first_sound sound_gap unbuffered_output content_host
bin=$PWD/build-bench/bin
unbuffered_output=$(find "$PWD/build-bench" -name libunbuffered_output.so -print -quit)
work=$(mktemp -d)
ns_service=velmo-service-$$
ns_player=velmo-player-$$
# A cpu cgroup (v1) that holds a player to 40 % of a core.
cpu_group=/sys/fs/cgroup/cpu/velmo-bench-$$
# The two ends of the link: addresses of the benchmarking range, inside
# namespaces that have no other way out.
service_address=198.18.0.1
player_address=198.18.0.2

fail() {
  echo "bench-links.sh: $*" >&2
  if [ -s "$work/run.err" ]; then tail -5 "$work/run.err" >&2; fi
  exit 1
}

# Stops whatever runs in our namespaces (only what this script started there),
# the delay line with its devices, and the namespaces themselves.
link_down() {
  local ns
  for ns in "$ns_player" "$ns_service"; do
    [ -e "/run/netns/$ns" ] || continue
    # shellcheck disable=SC2046
    kill $(ip netns pids "$ns") 2>/dev/null || true
    for _ in $(seq 40); do
      [ -z "$(ip netns pids "$ns")" ] && break
      sleep 0.05
    done
    # shellcheck disable=SC2046
    kill -KILL $(ip netns pids "$ns") 2>/dev/null || true
    ip netns del "$ns"
  done
  if [ -n "${delay_pid:-}" ]; then
    kill "$delay_pid" 2>/dev/null || true
    wait "$delay_pid" 2>/dev/null || true
    delay_pid=
  fi
  return 0
}
cleanup() {
  if [ -n "${reader_pid:-}" ]; then kill "$reader_pid" 2>/dev/null || true; fi
  link_down
  if [ -d "$cpu_group" ]; then rmdir "$cpu_group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing here touches the real home folder, a display or a sound card.
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# bench.sh hands over the four-minute track it made; alone, make it here.
track=${VELMO_BENCH_LONG_TRACK:-}
if [ -z "$track" ] || [ ! -f "$track" ]; then
  track=$work/long-track.mp3
  scripts/make-bench-track.sh "$track"
fi
track_bytes=$(stat -c %s "$track")
# The sixty-minute track, for the far seek's growth with the track's length:
# made here once a run needs it (a minute or two), unless handed over.
hour_track=${VELMO_BENCH_HOUR_TRACK:-}
hour_track_seconds=3600
need_hour_track() {
  if [ -z "$hour_track" ] || [ ! -f "$hour_track" ]; then
    hour_track=$work/hour-track.mp3
    echo "making the sixty-minute track"
    scripts/make-bench-track.sh "$hour_track" 60
  fi
}
# The track the stand-in serves as its benchmark track, and how long the
# service says it lasts.
link_track=$track
link_track_seconds=240

# Prefixes rather than functions: a function sent to the background runs in
# a subshell, and $! would name that subshell instead of the program.
in_service=(ip netns exec "$ns_service")
in_player=(ip netns exec "$ns_player")
# The real layout's player side trusts the bench's CA, and only it: the
# system's bundle is replaced by the CA in a mount namespace of its own.
tls=$work/tls
in_player_trusting=("${in_player[@]}" unshare -m --propagation private
  sh -c 'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"' "$tls/ca.pem")

# A CA, and a certificate it signs for the content host at 127.0.0.1, both
# for the length of a run.
make_certificates() {
  mkdir -p "$tls"
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${key[@]}" -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 1 \
    -subj "/CN=Velmo bench CA" 2>/dev/null
  openssl req "${key[@]}" -keyout "$tls/content.key" -out "$tls/content.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  openssl x509 -req -in "$tls/content.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/content.pem" -days 1 \
    -extfile <(printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n') 2>/dev/null
}

# Both namespaces, the delay line between them, the stand-in behind it. The
# stand-in answers on its own 127.0.0.1 only and names that address in its
# answers, so socat carries 127.0.0.1:PORT across: in the player's namespace
# to the far end of the link, and there on to the stand-in. LAYOUT "real":
# the web interface refuses, and the look-ups name the MP3 on a content host
# at 127.0.0.1:$content_port (bench/content_host, HTTPS with TLS 1.3). A
# connection to it that has carried nothing for $content_idle_seconds s is
# closed, as seen from the player's end: the content host has handed the
# whole track to the kernel long before the link has carried it, so its own
# idle time would start too early.
link_up() {
  local rtt=$1 mbit=$2 layout=${3:-} ns
  local bytes_per_ms=$((mbit * 1000 / 8))
  # A bucket of four packets (a millisecond's worth on the fast link), so
  # that a late timer costs no rate, and a queue of a round trip at the rate.
  local burst=$((bytes_per_ms > 6000 ? bytes_per_ms : 6000))
  local queue=$((rtt * bytes_per_ms > 30000 ? rtt * bytes_per_ms : 30000))
  for ns in "$ns_service" "$ns_player"; do
    ip netns add "$ns"
    ip -n "$ns" link set lo up
  done
  "$bin/delay_line" "$ns_service" "$ns_player" $((rtt * 500)) >"$work/delay.out" &
  delay_pid=$!
  wait_for "$work/delay.out" ready 5 || fail "the delay line did not start"
  ip -n "$ns_service" addr add "$service_address" peer "$player_address" dev vlink0
  ip -n "$ns_player" addr add "$player_address" peer "$service_address" dev vlink0
  for ns in "$ns_service" "$ns_player"; do
    ip -n "$ns" link set vlink0 up
    tc -n "$ns" qdisc add dev vlink0 root tbf rate "${mbit}mbit" burst "$burst" limit "$queue"
  done

  # The far side runs at real-time priority, like the delay line: a real
  # service does not share the user's cores, and here other work on the
  # machine would hold its answers back. The player, mpv and curl do not.
  # 999001: the stand-in's long benchmark track (standin::kBenchmarkTrackRid).
  local content_url=https://127.0.0.1:$content_port/mp3/999001.mp3
  local standin_args=(--extra-track-seconds "$link_track_seconds" --extra-track "$link_track")
  [ "$layout" = real ] && standin_args+=(--web-refuses --mp3-url "$content_url")
  "${in_service[@]}" chrt -f 10 "$bin/velmo-standin" "${standin_args[@]}" >"$work/standin.out" 2>&1 &
  wait_for "$work/standin.out" 'listening on' 5 || fail "the stand-in did not start"
  service_host=$(sed -n 's/.*listening on //p' "$work/standin.out")
  local port=${service_host##*:} ports
  ports=("$port")
  if [ "$layout" = real ]; then
    mkdir -p "$work/content"
    cp "$track" "$work/content/999001.mp3"
    "${in_service[@]}" chrt -f 10 "$bin/content_host" "$tls/content.pem" "$tls/content.key" "$work/content" \
      "$content_port" >"$work/content.out" 2>&1 &
    wait_for "$work/content.out" 'listening on' 5 || fail "the content host did not start"
    ports+=("$content_port")
  fi
  # A forwarder forks for each connection, and on a busy machine a new
  # process can wait long for a core: real-time priority as well.
  local idle=()
  for port in "${ports[@]}"; do
    [ "$port" = "$content_port" ] && idle=(-T "$content_idle_seconds")
    "${in_service[@]}" chrt -f 10 socat -b65536 "TCP-LISTEN:$port,bind=$service_address,reuseaddr,fork,nodelay" \
      "TCP:127.0.0.1:$port,nodelay" 2>>"$work/socat.log" &
    "${in_player[@]}" chrt -f 10 socat "${idle[@]}" -b65536 "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork,nodelay" \
      "TCP:$service_address:$port,nodelay" 2>>"$work/socat.log" &
  done
  look_up_url="http://$service_host/url?rid=999001"
  mp3_url="http://$service_host/mp3/999001.mp3"
  [ "$layout" = real ] && mp3_url=$content_url
  for _ in $(seq 100); do
    "${in_player[@]}" curl -sf -o /dev/null --max-time 5 "$look_up_url" && return 0
    sleep 0.05
  done
  echo "bench-links.sh: the stand-in cannot be reached across the link" >&2
  tail -n 3 "$work/standin.out" "$work/socat.log" >&2
  return 1
}


# Curl from the player's namespace: the first byte of a small answer comes
# after two round trips (connect, request) and the few milliseconds that the
# stand-in and the two forwarders take; a big answer at the link's rate (of
# IP packets: TCP carries some 3% less).
check_link() {
  local rtt=$1 mbit=$2 first
  first=$(for _ in 1 2 3 4 5; do
    "${in_player[@]}" curl -sf -o /dev/null -w '%{time_starttransfer}\n' "$look_up_url"
  done | median)
  # The rate of a whole download that follows half a megabyte on the same
  # connection: past TCP's slow start, which would hide the fast link's rate.
  read -r size total start < <("${in_player[@]}" curl -sf -r 0-524287 -o /dev/null "$mp3_url" --next -sf -o /dev/null \
    -w '%{size_download} %{time_total} %{time_starttransfer}\n' "$mp3_url")
  awk -v rtt="$rtt" -v mbit="$mbit" -v first="$first" -v size="$size" -v total="$total" -v start="$start" 'BEGIN {
    ms = first * 1000; rate = size * 8 / (total - start) / 1e6
    ok = (ms >= 2 * rtt && ms <= 2 * rtt + 20 && rate >= 0.85 * mbit && rate <= mbit) ? "as set" : "OFF"
    printf "%d ms / %g Mbit/s: first byte of a small answer %.0f ms (two round trips: %d ms), %.1f MB at %.2f Mbit/s — %s\n",
      rtt, mbit, ms, 2 * rtt, size / 1e6, rate, ok }'
}

stamp_then_exec='import os, sys, time
print(time.clock_gettime_ns(time.CLOCK_MONOTONIC), flush=True)
os.execvp(sys.argv[1], sys.argv[1:])'

# SOCKET SECONDS PLACE: SECONDS after its start, has the mpv listening on
# SOCKET seek to PLACE, and prints click_ns right before the command goes.
seek_mpv_later='import socket, sys, time
path, after, place = sys.argv[1], float(sys.argv[2]), sys.argv[3]
time.sleep(after)
link = socket.socket(socket.AF_UNIX)
link.connect(path)
print("click_ns", time.clock_gettime_ns(time.CLOCK_MONOTONIC), flush=True)
link.sendall(("{\"command\": [\"seek\", %s, \"absolute\"]}\n" % place).encode())
time.sleep(30)'

# The first onset in FILE (first_sound's lines) after the moment NS.
onset_after() { awk -v after="$2" '$1 > after { print; exit }' "$1" 2>/dev/null; }

# One run of the player or of mpv over the link; appends the time from the
# click (or mpv's start) to the first sound after it, in ms, to
# $results.LABEL (LABEL: WHO, or the player's MODE), and with "save" the
# player's GUI stalls to $results.search and $results.save. MODE is the
# probe's (see bench/probe.cpp); "limited" holds the player to 40 % of a core.
sound_run() {
  local who=$1 mode=${2:-} limited=${3:-} fifo=$work/sound.fifo runner_pid start sound label
  label=$who
  if [ -n "$mode" ] && [ "$mode" != save ]; then label=$mode; fi
  [ "$who" = mpv ] && [ -n "$mode" ] && label=mpv-$mode
  label=$label${limited:+-limited}
  rm -f "$fifo" "$work/sound.out" "$work/run.out" "$work/run.err"
  mkfifo "$fifo"
  # Each buffer of sound reaches the reader as it is written (see bench/unbuffered_output.cpp).
  local unbuffered=(LD_PRELOAD="$unbuffered_output" VELMO_UNBUFFERED_FILE="$fifo")
  "$bin/first_sound" "$fifo" >"$work/sound.out" &
  reader_pid=$!
  if [ "$who" = player ]; then
    # The cgroup takes the player from its exec on, all its threads with it.
    local held=()
    # Joined before the namespace: `ip netns exec` mounts a /sys of its own.
    [ -n "$limited" ] && held=(sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cpu_group")
    VELMO_SERVICE_HOST=$service_host SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$fifo env "${unbuffered[@]}" \
      "${held[@]}" "${in_player[@]}" "$bin/velmo-bench-probe" links ${mode:+"$mode"} >"$work/run.out" 2>"$work/run.err" &
  elif [ "$mode" = seek-far ]; then
    # Sounding in real time as the player does, through SDL's disk driver;
    # the seek goes in over mpv's input socket, timed as the player's is.
    rm -f "$work/mpv.sock"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$fifo env "${unbuffered[@]}" "${in_player[@]}" mpv --no-config --really-quiet \
      --vo=null --ao=sdl --input-ipc-server="$work/mpv.sock" --audio-format=s16 --audio-samplerate=44100 \
      --audio-channels=stereo "$mp3_url" >/dev/null 2>"$work/run.err" &
    runner_pid=$!
    python3 -c "$seek_mpv_later" "$work/mpv.sock" 10 180 >"$work/run.out" &
    helper_pid=$!
  else
    env "${unbuffered[@]}" "${in_player[@]}" python3 -c "$stamp_then_exec" mpv --no-config --really-quiet --vo=null --ao=pcm \
      --ao-pcm-file="$fifo" --ao-pcm-waveheader=no --audio-format=s16 --audio-samplerate=44100 \
      --audio-channels=stereo "$mp3_url" >"$work/run.out" 2>"$work/run.err" &
  fi
  [ "$who/$mode" = mpv/seek-far ] || runner_pid=$!
  local deadline=$((SECONDS + timeout))
  until start=$(if [ "$who" = player ] || [ -n "$mode" ]; then sed -n 's/^click_ns //p' "$work/run.out"; else head -1 "$work/run.out"; fi 2>/dev/null) &&
    [ -n "$start" ] && [ -n "$(onset_after "$work/sound.out" "$start")" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$label: no sound within $timeout s"
    sleep 0.02
  done
  if [ "$mode" = save ]; then
    wait_for "$work/run.out" save_stall_ms "$timeout" || fail "player: the save did not end within $timeout s"
  fi
  # SDL turns SIGTERM into a quit event that the probe never reads.
  kill -KILL "$runner_pid" ${helper_pid:-} 2>/dev/null || true
  wait "$runner_pid" ${helper_pid:-} 2>/dev/null || true
  helper_pid=
  # The writer is gone, so the reader has its end of file.
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=
  if [ "$who" = player ]; then
    sed -n 's/^search_stall_ms //p' "$work/run.out" >>"$results.search"
    sed -n 's/^save_stall_ms //p' "$work/run.out" >>"$results.save"
  fi
  sound=$(onset_after "$work/sound.out" "$start")
  awk -v a="$start" -v b="$sound" 'BEGIN { printf "%.0f\n", (b - a) / 1e6 }' | tee -a "$results.$label"
}

# One run of going on by itself: the player plays row 0 of a search for
# 周杰伦 (a four-second tone) in turn, and row 1 follows. Appends the silence
# between them, in ms, to FILE. The service is at HOST; the rest of the
# arguments, if any, is the prefix that runs the player in its namespace.
gap_run() {
  local out=$1 host=$2 fifo=$work/sound.fifo runner_pid
  shift 2
  rm -f "$fifo" "$work/gap.out" "$work/run.err"
  mkfifo "$fifo"
  "$bin/sound_gap" "$fifo" >"$work/gap.out" &
  reader_pid=$!
  # Each buffer of sound reaches the reader as it is written (see bench/unbuffered_output.cpp).
  VELMO_SERVICE_HOST=$host SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$fifo \
    LD_PRELOAD="$unbuffered_output" VELMO_UNBUFFERED_FILE="$fifo" \
    "$@" "$bin/velmo-bench-probe" gap >/dev/null 2>"$work/run.err" &
  runner_pid=$!
  wait_for "$work/gap.out" . 30 || fail "player: no second track within 30 s"
  kill -KILL "$runner_pid" 2>/dev/null || true
  wait "$runner_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=
  tee -a "$out" <"$work/gap.out"
}

# One run of the pages after the first over the link: the player searches
# for the long listing and scrolls it at a reading pace (bench/probe.cpp);
# appends each page's time from its request to its rows, in ms, to
# RESULTS.page, and its lead on the listener reaching the end to RESULTS.lead.
pages_run() {
  local results=$1 runner_pid
  rm -f "$work/run.out" "$work/run.err"
  VELMO_SERVICE_HOST=$service_host SDL_AUDIODRIVER=dummy "${in_player[@]}" "$bin/velmo-bench-probe" pages \
    >"$work/run.out" 2>"$work/run.err" &
  runner_pid=$!
  wait_for "$work/run.out" pages_done 180 || fail "player: the pages did not all come within 180 s"
  kill -KILL "$runner_pid" 2>/dev/null || true
  wait "$runner_pid" 2>/dev/null || true
  sed -n 's/^page_ms //p' "$work/run.out" | tee -a "$results.page" | tr '\n' ' '
  sed -n 's/^lead_ms //p' "$work/run.out" | tee -a "$results.lead" | tr '\n' ' '
  echo
}

# The limit of the first sound on a link of RTT ms and MBIT Mbit/s: two
# round trips and the first 4 KB at the rate.
first_sound_limit() { awk -v rtt="$1" -v r="$2" 'BEGIN { printf "%.1f", 2 * rtt + 4096 * 8 / (r * 1e6) * 1000 }'; }

gap_rows=()
# Appends the table row of the gaps in FILE for link NAME. The next track is
# readied before the end, so the target is no silence inserted on any link.
gap_row() {
  local name=$1 file=$2 gap
  gap=$(median <"$file")
  gap_rows+=("$(printf '| %s | %s | %s |' "$name" "$(spread "$file" 2)" \
    "$(awk -v a="$gap" 'BEGIN { print (a <= 1) ? "yes" : "NO" }')")")
}

if [ -z "$pages_only" ] && [ -z "$real_only" ] && [ -z "$link_only" ] && [ -z "$seeks_only" ]; then
  echo "gap between tracks on loopback"
  "$bin/velmo-standin" >"$work/loopback.out" 2>&1 &
  loopback_pid=$!
  wait_for "$work/loopback.out" 'listening on' 5 || fail "the stand-in did not start"
  loopback_host=$(sed -n 's/.*listening on //p' "$work/loopback.out")
  : >"$work/gap-loopback"
  for _ in $(seq "$runs"); do
    echo -n "  gap ms: "; gap_run "$work/gap-loopback" "$loopback_host"
  done
  kill "$loopback_pid"
  wait "$loopback_pid" 2>/dev/null || true
  gap_row loopback "$work/gap-loopback"
fi
mkdir -p "$cpu_group"
echo 100000 >"$cpu_group/cpu.cfs_period_us"
echo 40000 >"$cpu_group/cpu.cfs_quota_us"

# The further runs of the link "$rtt $mbit" that is up; those of the
# sixty-minute track on the link set up again with it. Ends with the link
# down, and the rows of its further runs in extra_rows.
run_extras() {
  local extra mode limited round long=()
  for extra in ${extras[$link]}; do
    if [[ $extra == *-long* ]]; then
      long+=("$extra")
      continue
    fi
    extra_runs "$extra"
  done
  link_down
  if [ ${#long[@]} -gt 0 ]; then
    need_hour_track
    link_track=$hour_track link_track_seconds=$hour_track_seconds
    if ! link_up "$rtt" "$mbit"; then
      link_down
      link_up "$rtt" "$mbit" || fail "the link did not come up twice"
    fi
    link_track=$track link_track_seconds=240
    for extra in "${long[@]}"; do extra_runs "$extra"; done
    link_down
  fi
  for extra in ${extras[$link]}; do extra_row "$extra"; done
}

# $runs runs of the further run EXTRA (MODE[:limited]); mpv makes the seek
# to 3:00 too, but in --seeks.
extra_runs() {
  local extra=$1 mode limited round
  mode=${extra%%:*}
  limited=
  [ "$extra" != "$mode" ] && limited=limited
  : >"$results.$mode${limited:+-limited}"
  : >"$results.mpv-$mode"
  for round in $(seq "$runs"); do
    echo -n "  player $extra ms: "; sound_run player "$mode" "$limited"
    if [ "$mode" = seek-far ] && [ -z "$seeks_only" ]; then echo -n "  mpv $extra ms: "; sound_run mpv "$mode"; fi
  done
}

# Appends the table row of the further run EXTRA on the link "$rtt $mbit".
extra_row() {
  local extra=$1 mode file player mpv against_mpv extra_limit factor met
  mode=${extra%%:*}
  file=$results.${extra/:/-}
  player=$(median <"$file")
  mpv=— against_mpv=—
  factor=1.6
  case $mode in
    # Nothing to wait for but the output's next callback and the decoder.
    seek-near) extra_limit=30 factor=1 ;;
    # One round trip, and the first 16 KB at the rate, whatever the track's length.
    seek-far | seek-far-long*)
      extra_limit=$(awk -v rtt="$rtt" -v r="$mbit" 'BEGIN { printf "%.1f", rtt + 16384 * 8 / (r * 1e6) * 1000 }')
      factor=1.3
      if [ "$mode" = seek-far ] && [ -s "$results.mpv-$mode" ]; then
        mpv=$(spread "$results.mpv-$mode" 0)
        against_mpv=$(awk -v a="$player" -v b="$(median <"$results.mpv-$mode")" 'BEGIN { printf "%.2f×", a / b }')
      fi ;;
    # A look-up and the MP3's first 4 KB, as the first sound, at any moment of the download.
    next | next-early-long) extra_limit=$(first_sound_limit "$rtt" "$mbit") factor=1.2 ;;
    *) extra_limit=$(first_sound_limit "$rtt" "$mbit") ;;
  esac
  met=$(awk -v p="$player" -v l="$extra_limit" -v f="$factor" -v m="$against_mpv" \
    'BEGIN { ok = p <= f * l; if (m != "—") ok = ok && m + 0 <= 0.5; print ok ? "yes" : "NO" }')
  extra_rows+=("$(printf '| %s ms / %s Mbit/s | %s | %s | %s | %s | %s | %s | %s |' "$rtt" "$mbit" "${extra_names[$extra]}" \
    "$extra_limit" "$(spread "$file" 0)" "$mpv" \
    "$(awk -v a="$player" -v b="$extra_limit" 'BEGIN { printf "%.2f×", a / b }')" "$against_mpv" "$met")")
}

checks=()
rows=()
stall_rows=()
extra_rows=()
for link in "${links[@]}"; do
  read -r rtt mbit <<<"$link"
  echo "link $rtt ms / $mbit Mbit/s"
  # Once, a set-up left the far end out of reach (the cause is not found):
  # the link is set up once more before the run gives up.
  if ! link_up "$rtt" "$mbit"; then
    link_down
    link_up "$rtt" "$mbit" || fail "the link did not come up twice"
  fi
  checks+=("$(check_link "$rtt" "$mbit")")
  echo "${checks[-1]}"
  results=$work/results-$rtt-$mbit
  if [ -n "$link_only" ]; then
    : >"$results.player"
    timeout=30
    for _ in $(seq "$runs"); do
      echo -n "  player ms: "; sound_run player
    done
    link_down
    limit=$(first_sound_limit "$rtt" "$mbit")
    echo "$rtt ms / $mbit Mbit/s: first sound $(spread "$results.player" 0) ms of $runs runs, limit $limit ms," \
      "$(awk -v a="$(median <"$results.player")" -v b="$limit" 'BEGIN { printf "%.2f×", a / b }'), $(measured_note)"
    exit 0
  fi
  if [ -n "$seeks_only" ]; then
    timeout=30
    run_extras
    continue
  fi
  if [ "$link" = "$stall_link" ]; then
    : >"$results.page"; : >"$results.lead"
    for _ in $(seq "$runs"); do
      echo -n "  page ms, lead ms: "; pages_run "$results"
    done
    if [ -n "$pages_only" ]; then
      link_down
      continue
    fi
  fi
  if [ "$link" = "$gap_link" ]; then
    : >"$results.gap"
    for _ in $(seq "$runs"); do
      echo -n "  gap ms: "; gap_run "$results.gap" "$service_host" "${in_player[@]}"
    done
    gap_row "$rtt ms / $mbit Mbit/s" "$results.gap"
    if [ -n "$gap_only" ]; then
      link_down
      continue
    fi
  fi
  : >"$results.player"; : >"$results.mpv"; : >"$results.search"; : >"$results.save"
  save=
  [ "$link" = "$stall_link" ] && save=save
  # The whole track at the rate, twice over (the save copies it from the cache, but once
  # fetched it again), and room to spare.
  timeout=$(awk -v b="$track_bytes" -v r="$mbit" 'BEGIN { printf "%d", 2 * b * 8 / (r * 1e6) + 30 }')
  for round in $(seq "$runs"); do
    # Player and mpv in turn, each first every other round.
    if ((round % 2)); then
      echo -n "  player ms: "; sound_run player ${save:+"$save"}
      echo -n "  mpv ms:    "; sound_run mpv
    else
      echo -n "  mpv ms:    "; sound_run mpv
      echo -n "  player ms: "; sound_run player ${save:+"$save"}
    fi
  done
  run_extras

  limit=$(first_sound_limit "$rtt" "$mbit")
  player=$(median <"$results.player")
  mpv=$(median <"$results.mpv")
  met=$(awk -v p="$player" -v l="$limit" -v m="$mpv" 'BEGIN { print (p <= 1.6 * l && p <= 0.5 * m) ? "yes" : "NO" }')
  rows+=("$(printf '| %s ms / %s Mbit/s | %s | %s | %s | %s | %s | %s |' "$rtt" "$mbit" "$limit" \
    "$(spread "$results.player" 0)" "$(spread "$results.mpv" 0)" \
    "$(awk -v a="$player" -v b="$limit" 'BEGIN { printf "%.2f×", a / b }')" \
    "$(awk -v a="$player" -v b="$mpv" 'BEGIN { printf "%.2f×", a / b }')" "$met")")
  if [ -n "$save" ]; then
    for what in search save; do
      stall=$(median <"$results.$what")
      stall_rows+=("$(printf '| %s | %s | ≤ 50 | %s |' "$what" "$(spread "$results.$what" 1)" \
        "$(awk -v s="$stall" 'BEGIN { print (s <= 50) ? "yes" : "NO" }')")")
    done
  fi
done

if [ -n "$seeks_only" ]; then
  echo "From the press of ▶| or the seek to the first sound after it, ms, median (min–max) of $runs runs:"
  echo
  echo "| link | what | limit | player | mpv | player ÷ limit | player ÷ mpv | met |"
  echo "|---|---|---|---|---|---|---|---|"
  for row in "${extra_rows[@]}"; do echo "$row"; done
  measured_note
  exit 0
fi
read -r stall_rtt stall_mbit <<<"$stall_link"
stall_results=$work/results-$stall_rtt-$stall_mbit
if [ -z "$gap_only" ] && [ -z "$real_only" ]; then
  pages_block=$(
    echo "The next page's rows on $stall_rtt ms / $stall_mbit Mbit/s while the list moves one row every 800 ms (a reading"
    echo "pace), ms, median (min–max) over the three pages after the first of $runs runs. The page is asked"
    echo "for when the row five before the end comes into view; its lead is the time from its rows"
    echo "shown to the view reaching the row that was last (below 0: the listener waited):"
    echo
    echo "| figure | measured | target | met |"
    echo "|---|---|---|---|"
    printf '| from the request to the rows shown | %s | — | — |\n' "$(spread "$stall_results.page" 1)"
    printf '| lead over the listener | %s | > 0 in every run: shown before the last row is reached | %s |\n' \
      "$(spread "$stall_results.lead" 0)" "$(sort -g "$stall_results.lead" | head -1 | awk '{ print ($1 > 0) ? "yes" : "NO" }')"
  )
  echo "$pages_block"
  write_block pages "$(measured_note)

$pages_block"
fi
[ -n "$pages_only" ] && exit 0
# The real layout: the first track of a run, a later one (▶|) on a new
# connection to the content host, and the same on the connection kept from
# the track before; mpv streams the HTTPS address beside the first. The
# table goes to $work/real.md.
real_block() {
  local rtt mbit limit row label file player against_mpv met line
  read -r rtt mbit <<<"$real_link"
  echo "real layout, $rtt ms / $mbit Mbit/s"
  make_certificates
  if ! link_up "$rtt" "$mbit" real; then
    link_down
    link_up "$rtt" "$mbit" real || fail "the link did not come up twice"
  fi
  in_player=("${in_player_trusting[@]}")
  local check
  check=$(check_link "$rtt" "$mbit")
  # TLS 1.3 or nothing, the certificate checked against the CA the mount
  # namespace trusts: connect, handshake and the first 4 KB.
  # (curl's own connect is to the forwarder beside it: the link's TCP round
  # trip shows in the handshake's time.)
  check+=$'\n'$("${in_player[@]}" curl -sf --tlsv1.3 -r 0-4095 -o /dev/null \
    -w '%{time_appconnect} %{time_starttransfer}\n' "$mp3_url" | awk -v rtt="$rtt" '{
      printf "content host over TLS 1.3, certificate verified: TCP and TLS %.0f ms (two round trips: %d ms), the first 4 KB %.0f ms", \
        $1 * 1000, 2 * rtt, $2 * 1000 }') || fail "the content host's certificate is not trusted"
  echo "$check"
  results=$work/results-real
  : >"$results.player"; : >"$results.mpv"; : >"$results.later"; : >"$results.later-warm"
  timeout=$(awk -v b="$track_bytes" -v r="$mbit" 'BEGIN { printf "%d", b * 8 / (r * 1e6) + 30 }')
  for round in $(seq "$runs"); do
    echo -n "  player ms: "; sound_run player
    echo -n "  mpv ms:    "; sound_run mpv
    echo -n "  player later ms: "; sound_run player later
    echo -n "  player later-warm ms: "; sound_run player later-warm
  done
  link_down
  in_player=(ip netns exec "$ns_player")
  # The look-up's round trip, TCP and TLS 1.3 to the content host (a round
  # trip each), the request and the first 4 KB at the rate.
  limit=$(awk -v rtt="$rtt" -v r="$mbit" 'BEGIN { printf "%.1f", 4 * rtt + 4096 * 8 / (r * 1e6) * 1000 }')
  local mpv
  mpv=$(median <"$results.mpv")
  local rows=()
  for row in "player:first track of a run (pays the refused look-up once)" \
    "later:a later track (▶\\|), new connection to the content host" \
    "later-warm:the same, the content host's connection kept from the track before"; do
    label=${row%%:*}
    file=$results.$label
    player=$(median <"$file")
    against_mpv=$(awk -v a="$player" -v b="$mpv" 'BEGIN { printf "%.2f", a / b }')
    met=—
    [ "$label" = player ] || met=$(awk -v p="$player" -v l="$limit" -v m="$against_mpv" \
      'BEGIN { print (p <= 1.3 * l && m <= 0.3) ? "yes" : "NO" }')
    rows+=("$(printf '| %s | %s | %s | %s | %s | %s× | %s |' "${row#*:}" "$limit" "$(spread "$file" 0)" \
      "$(spread "$results.mpv" 0)" "$(awk -v a="$player" -v b="$limit" 'BEGIN { printf "%.2f×", a / b }')" \
      "$against_mpv" "$met")")
  done
  {
    echo "Checks, curl from the player's namespace:"
    echo
    while IFS= read -r line; do echo "- $line"; done <<<"$check"
    echo
    echo "$rtt ms / $mbit Mbit/s, the search and the look-up on one host (its web interface refusing), the MP3 over"
    echo "HTTPS from a content host of its own. Time from the click or ▶| (mpv: its start, on the HTTPS address) to"
    echo "the first sound, ms, median (min–max) of $runs runs. Limit: the look-up's round trip, TCP and TLS to the"
    echo "content host, the request and the first 4 KB at the rate. Targets for a later track: ≤ 1.3× the limit,"
    echo "≤ 0.3× mpv."
    echo
    echo "| what | limit | player | mpv | player ÷ limit | player ÷ mpv | met |"
    echo "|---|---|---|---|---|---|---|"
    for row in "${rows[@]}"; do echo "$row"; done
  } >"$work/real.md"
}

# Measures the real layout and writes its table.
real_layout() {
  real_block
  cat "$work/real.md"
  write_block real "$(measured_note)

$(cat "$work/real.md")"
}

if [ -n "$real_only" ]; then
  real_layout
  exit 0
fi

gap_block=$(
  echo "The silence between two tracks when the player goes on by itself (\"顺序播放\"), ms, median (min–max) of $runs runs:"
  echo
  echo "| link | gap (≤ 1 ms) | met |"
  echo "|---|---|---|"
  for row in "${gap_rows[@]}"; do echo "$row"; done
)
echo "$gap_block"
write_block gap "$(measured_note)

$gap_block"
[ -n "$gap_only" ] && exit 0

block=$(
  echo "Link checks, curl from the player's namespace:"
  echo
  for check in "${checks[@]}"; do echo "- $check"; done
  echo
  echo "Time from the double-click (mpv: its start) to the first sound, ms, median (min–max) of $runs runs:"
  echo
  echo "| link | limit | player | mpv | player ÷ limit (≤ 1.6×) | player ÷ mpv (≤ 0.5×) | met |"
  echo "|---|---|---|---|---|---|---|"
  for row in "${rows[@]}"; do echo "$row"; done
  echo
  echo "From the click, the press of ▶| or the seek to the first sound after it, ms, median (min–max) of $runs runs."
  echo "Limits: a look-up and the first 4 KB as above (≤ 1.6×; ▶| during the download ≤ 1.2×); a seek past"
  echo "what has arrived, one round trip and the first 16 KB, whatever the track's length (≤ 1.3×, and"
  echo "≤ 0.5× mpv); a seek within it, 30 ms (≤ 1×)."
  echo
  echo "| link | what | limit | player | mpv | player ÷ limit | player ÷ mpv | met |"
  echo "|---|---|---|---|---|---|---|---|"
  for row in "${extra_rows[@]}"; do echo "$row"; done
  echo
  echo "The GUI thread's longest stall on $stall_rtt ms / $stall_mbit Mbit/s, ms, median (min–max) of $runs runs:"
  echo
  echo "| while | stall | target | met |"
  echo "|---|---|---|---|"
  for row in "${stall_rows[@]}"; do echo "$row"; done
)
echo "$block"

write_block links "$(measured_note)

$block"

real_layout
