#!/usr/bin/env bash
# Checks that the Windows libraries from scripts/build-windows-deps.sh which
# the player does not use yet (SQLite, SQLiteCpp, TagLib) are found, link and
# run: builds scripts/windows-deps/probe with the player's toolchain into
# $build_dir/deps-probe and runs it under wine64, in the Windows stage's Wine
# prefix, beside the DLLs it imports.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$PWD/${VELMO_BUILD_DIR:-build-windows-app}
probe=$build_dir/deps-probe

mkdir -p "$probe"
deps=$(scripts/build-windows-deps.sh --print-prefix) ||
  { echo "check-windows-deps: the Windows libraries are not built: run scripts/build-windows-deps.sh" >&2; exit 1; }
cmake --fresh -S scripts/windows-deps/probe -B "$probe" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64-app.cmake" -DVELMO_WINDOWS_DEPS="$deps" >"$probe/configure.log" 2>&1 ||
  { tail -20 "$probe/configure.log"; echo "check-windows-deps: configuring the probe failed" >&2; exit 1; }
cmake --build "$probe" >"$probe/build.log" 2>&1 ||
  { tail -20 "$probe/build.log"; echo "check-windows-deps: building the probe failed" >&2; exit 1; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
cp "$deps/bin/libsqlite3-0.dll" "$deps/bin/libtag.dll" "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" \
  "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)" "$probe/"

export WINEPREFIX=$build_dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(dirname "$wine")/wineserver
# Wine's server would outlive the probe by a few seconds.
trap '"$wineserver" -k 2>/dev/null || true' EXIT
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi
(cd "$probe" && "$wine" windows-deps-probe.exe)
