#!/usr/bin/env bash
# Runs a Windows program under Wine, in the build tree's own Wine prefix
# (made on first use), without a display: no window, no dialogue, nothing
# fetched. The build tree is the working folder CTest and the build run
# programs from, or one of its subfolders: the prefix is found upwards.
set -euo pipefail
build_dir=$PWD
while [ ! -f "$build_dir/CMakeCache.txt" ] && [ "$build_dir" != / ]; do build_dir=$(dirname "$build_dir"); done
[ -f "$build_dir/CMakeCache.txt" ] || { echo "run-under-wine: not inside a build tree: $PWD" >&2; exit 2; }
export WINEPREFIX=$build_dir/wine-prefix
export WINEDEBUG=-all
# Neither Mono nor Gecko: Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)  # Debian's wine64 puts it off the PATH
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
  # One process makes the prefix; others that start meanwhile wait for it.
  (
    flock 9
    if [ ! -d "$WINEPREFIX/dosdevices" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$build_dir/wine-prefix.lock"
fi
exec "$wine" "$@"
