#!/usr/bin/env bash
# Takes the window's picture while it plays a track from the stand-in
# service, under a headless X server: docs/window.png, or the file named.
# QT_SCALE_FACTOR=2 shows it at twice the pixels. With --library, the
# library window (我的音乐) with a few lists instead: docs/library-window.png.
#   scripts/window-picture.sh [--library] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=picture
default=docs/window.png
if [ "${1:-}" = "--library" ]; then
  mode=library-picture
  default=docs/library-window.png
  shift
fi
out=$(realpath -m "${1:-$default}")
scripts/build.sh player_probe velmo-standin >/dev/null
bin=${VELMO_BUILD_DIR:-build}/bin
work=$(mktemp -d)
trap 'kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$bin/velmo-standin" --web-refuses >"$work/standin.out" &
standin_pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/standin.out" && break
  sleep 0.05
done
host=$(sed -n 's/.*listening on \([0-9.:]*\).*/\1/p' "$work/standin.out")
HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_MUSIC_DIR=$work/music \
  VELMO_SERVICE_HOST=$host SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/player_probe" "$mode" "$out" >/dev/null
echo "window-picture: $out"
