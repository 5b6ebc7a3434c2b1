#!/usr/bin/env bash
# Runs the player against the bundled stand-in music service on 127.0.0.1,
# which answers as the real service does today: its web interface refuses,
# and the player searches and plays through the client interfaces (it says
# so on its standard output). Search for 周杰伦, 林俊杰 or 邓紫棋 to see the
# catalogue.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh velmo-player velmo-standin
bin=${VELMO_BUILD_DIR:-build}/bin

standin_output=$(mktemp)
"$bin/velmo-standin" --web-refuses >"$standin_output" &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null; rm -f "$standin_output"' EXIT

for _ in $(seq 100); do
  grep -q 'listening on' "$standin_output" && break
  kill -0 "$standin_pid" 2>/dev/null || { echo "demo: the stand-in service did not start" >&2; exit 1; }
  sleep 0.05
done
host=$(sed -n 's/.*listening on \([0-9.:]*\).*/\1/p' "$standin_output")
[ -n "$host" ] || { echo "demo: the stand-in service did not say where it listens" >&2; exit 1; }
echo "demo: stand-in service on $host"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop session: a headless X server keeps the window alive, and
  # such a machine seldom has a sound card either.
  if [ -z "${SDL_AUDIODRIVER:-}" ]; then
    export SDL_AUDIODRIVER=dummy
    echo "demo: no desktop session, so no sound either: SDL's dummy audio driver plays in silence" \
      "(set SDL_AUDIODRIVER to choose another)"
  fi
  VELMO_SERVICE_HOST=$host xvfb-run -a "$bin/velmo-player"
else
  VELMO_SERVICE_HOST=$host "$bin/velmo-player"
fi
