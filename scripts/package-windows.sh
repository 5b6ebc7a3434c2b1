#!/usr/bin/env bash
# Builds the whole player for 64-bit Windows and packs it as a listener
# unpacks it: build-windows-app/velmo-player-win64.zip, one folder laid out as
# windeployqt lays it out:
#   velmo-player/velmo-player.exe
#   velmo-player/qt.conf                        (plugins beside the program)
#   velmo-player/Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll
#   velmo-player/platforms/qwindows.dll
#   velmo-player/styles/qwindowsvistastyle.dll
#   velmo-player/imageformats/qico.dll
#   velmo-player/libcurl.dll, SDL2.dll, SDL2_mixer.dll, libmpg123-0.dll
#                                               (loaded when first needed)
#   velmo-player/libsqlite3-0.dll               (the listener's library)
#   velmo-player/libtag.dll                     (a saved file's tags)
#   velmo-player/libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll
# The libraries come from scripts/build-windows-deps.sh, built first if they
# are missing. Fails when a DLL that a file imports is neither in the folder
# nor one of Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMO_BUILD_DIR:-build-windows-app}

deps=$(scripts/build-windows-deps.sh --print-prefix) || {
  scripts/build-windows-deps.sh
  deps=$(scripts/build-windows-deps.sh --print-prefix)
}

echo "== the player for Windows, in $build_dir"
VELMO_BUILD_DIR=$build_dir VELMO_BUILD_TYPE=Release \
  VELMO_CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64-app.cmake -DVELMO_WINDOWS_DEPS=$deps -DVELMO_TESTS=OFF" \
  nice -n 10 scripts/build.sh velmo-player

echo "== laying it out"
stage=$build_dir/velmo-player
rm -rf "$stage" "$build_dir/velmo-player-win64.zip"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats"
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
files=(
  "$build_dir/bin/velmo-player.exe" .
  "$deps/bin/Qt6Core.dll" . "$deps/bin/Qt6Gui.dll" . "$deps/bin/Qt6Widgets.dll" .
  "$deps/plugins/platforms/qwindows.dll" platforms
  "$deps/plugins/styles/qwindowsvistastyle.dll" styles
  "$deps/plugins/imageformats/qico.dll" imageformats
  "$deps/bin/SDL2.dll" . "$deps/bin/SDL2_mixer.dll" . "$deps/bin/libmpg123-0.dll" . "$deps/bin/libcurl.dll" .
  "$deps/bin/libsqlite3-0.dll" . "$deps/bin/libtag.dll" .
  "$runtime/libstdc++-6.dll" . "$runtime/libgcc_s_seh-1.dll" .
  "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)" .
)
for ((i = 0; i < ${#files[@]}; i += 2)); do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$stage/${files[i + 1]}/$(basename "${files[i]}")" "${files[i]}"
done
# Qt finds its plugins beside the program, not under the folder it was built for.
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$stage/qt.conf"

# Every DLL a file imports is in the folder or is Windows' own (Wine has one
# of each of those).
declare -A system_dll
for dll in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll /usr/lib/wine/x86_64-windows/*.dll; do
  [ -e "$dll" ] && system_dll[$(basename "${dll,,}")]=1
done
declare -A shipped
while IFS= read -r dll; do shipped[$(basename "${dll,,}")]=1; done < <(find "$stage" -name '*.dll')
missing=0
while IFS= read -r file; do
  while read -r import; do
    import=${import,,}
    # API sets (api-ms-win-*, ext-ms-*) are names Windows resolves to its own DLLs.
    case "$import" in api-ms-win-* | ext-ms-*) continue ;; esac
    if [ -z "${shipped[$import]:-}" ] && [ -z "${system_dll[$import]:-}" ]; then
      echo "package-windows: ${file#"$stage"/} imports $import, which is neither shipped nor Windows' own" >&2
      missing=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ { print $3 }')
done < <(find "$stage" -name '*.dll' -o -name '*.exe')
[ $missing -eq 0 ]

(cd "$build_dir" && rm -f velmo-player-win64.zip && zip -q -r -9 -X velmo-player-win64.zip velmo-player)
echo "== $build_dir/velmo-player-win64.zip: $(du -k "$build_dir/velmo-player-win64.zip" | cut -f1) KiB," \
  "$(du -sk "$stage" | cut -f1) KiB unpacked"
