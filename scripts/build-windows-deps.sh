#!/usr/bin/env bash
# Builds, from Debian's own source packages, the libraries the whole player
# needs on Windows and Debian has no Windows build of: Qt 6 base (Core, Gui,
# Widgets, the windows platform plugin, the windowsvista style), SDL2,
# SDL2_mixer, mpg123 and curl with Schannel. Cross-built with mingw-w64
# (cmake/mingw-w64-x86_64-app.cmake) and installed into
#   ${XDG_CACHE_HOME:-~/.cache}/velmo/windows-deps/<key>
# where the key hashes this script, its patches, the toolchain file, the
# compiler and the source packages' versions. Does nothing when that folder is
# complete. Builds in a work folder beside it, removed once all is installed;
# after a failure it is kept, and a second run goes on from where it stopped.
#   --print-prefix  prints the folder and exits: 0 if it is complete, 1 if not
# VELMO_DEPS_JOBS (2) sets the build's parallel jobs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELMO_DEPS_JOBS:-2}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo/windows-deps
toolchain=$repo/cmake/mingw-w64-x86_64-app.cmake
patches=$repo/scripts/windows-deps
sources=(libsdl2 libsdl2-mixer mpg123 curl qt6-base)

started=$SECONDS
step() {
  local elapsed=$((SECONDS - started))
  printf '[windows-deps %3d:%02d] %s\n' $((elapsed / 60)) $((elapsed % 60)) "$*"
}

print_prefix=false
case "${1:-}" in
  --print-prefix) print_prefix=true ;;
  "") ;;
  *)
    echo "usage: $0 [--print-prefix]" >&2
    exit 2
    ;;
esac

# The deb-src entry and the cross tools.
if $print_prefix; then
  "$repo/scripts/install-deps.sh" --windows >/dev/null
else
  "$repo/scripts/install-deps.sh" --windows
fi

# The .dsc that `apt-get source` would fetch names the exact version.
declare -A dsc
for package in "${sources[@]}"; do
  dsc[$package]=$(apt-get source --print-uris "$package" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2 }')
  [ -n "${dsc[$package]}" ] || { echo "windows-deps: no source package $package" >&2; exit 1; }
done
key=$( {
  cat "$0" "$toolchain" "$patches"/*
  for package in "${sources[@]}"; do echo "${dsc[$package]}"; done
  x86_64-w64-mingw32-g++-posix -dumpfullversion
  dpkg-query -W -f '${Version}\n' qt6-base-dev qt6-base-dev-tools
} | sha256sum | cut -c1-16)
prefix=$cache/$key
complete=$prefix/.complete

if $print_prefix; then
  echo "$prefix"
  [ -f "$complete" ]
  exit
fi
if [ -f "$complete" ]; then
  step "complete already: $prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
work=$cache/work
mkdir -p "$prefix" "$work/sources"
step "building into $prefix ($jobs jobs, work folder $work)"

# libtool's winepath starts Wine while mpg123 builds; its prefix stays here.
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# pkg-config, when a build asks, sees only what is built here.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

# Unpacks NAME's source package into $work/sources/NAME with Debian's patches.
unpack() {
  local package=$1 folder=$work/sources/$1
  [ -d "$folder" ] && return
  step "$package: fetching ${dsc[$package]%.dsc}"
  local download=$work/sources/download-$package
  mkdir -p "$download"
  # mpg123: the tarball arrives, then its .asc signature is not found (404)
  # and apt-get fails; the checks below find what is there.
  (cd "$download" && apt-get source --download-only -q "$package" >/dev/null 2>&1) || true
  if (cd "$download" && dpkg-source -x "${dsc[$package]}" "$folder.tmp" >/dev/null 2>&1); then
    mv "$folder.tmp" "$folder"
  else
    rm -rf "$folder.tmp"
    step "$package: dpkg-source failed, unpacking the tarballs and applying debian/patches/series"
    local orig debian
    orig=$(find "$download" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' | head -1)
    debian=$(find "$download" -maxdepth 1 -name '*.debian.tar.*' | head -1)
    [ -n "$orig" ] && [ -n "$debian" ] || { echo "windows-deps: $package's tarballs were not fetched" >&2; exit 1; }
    mkdir -p "$folder.tmp"
    tar xf "$orig" -C "$folder.tmp" --strip-components=1
    tar xf "$debian" -C "$folder.tmp"
    local patch
    while read -r patch _; do
      case "$patch" in "" | \#*) continue ;; esac
      patch -d "$folder.tmp" -p1 -s <"$folder.tmp/debian/patches/$patch"
    done <"$folder.tmp/debian/patches/series"
    mv "$folder.tmp" "$folder"
  fi
  rm -rf "$download"
}

# Applies the project's patches for NAME, each once.
apply_patches() {
  local package=$1 patch
  for patch in "$patches/$package"-*.patch; do
    [ -e "$patch" ] || continue
    if patch -d "$work/sources/$package" -p1 -R -s -f --dry-run <"$patch" >/dev/null 2>&1; then
      continue
    fi
    step "$package: applying $(basename "$patch")"
    patch -d "$work/sources/$package" -p1 -s -f <"$patch"
  done
}

# CMake configure and build with the toolchain, installing into the prefix.
cmake_build() {
  local package=$1
  shift
  local build=$work/build-$package
  step "$package: configuring"
  cmake -S "$work/sources/$package" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMO_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="${configure_prefix:-$prefix}" "$@" >"$build.configure.log" 2>&1 ||
    { tail -40 "$build.configure.log"; exit 1; }
  step "$package: building"
  build_quietly "$package" nice -n 15 cmake --build "$build" --parallel "$jobs"
  step "$package: installing"
  cmake --install "$build" --prefix "$prefix" >/dev/null
}

# Runs a build, printing a progress line each minute instead of its output.
build_quietly() {
  local package=$1 log=$work/build-$1.log
  shift
  "$@" >"$log" 2>&1 &
  local builder=$! waited=0 progress
  while kill -0 "$builder" 2>/dev/null; do
    sleep 5
    waited=$((waited + 5))
    if [ $((waited % 60)) -eq 0 ] && kill -0 "$builder" 2>/dev/null; then
      # Ninja's last "[done/total]"; make has none.
      progress=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -1 || true)
      step "$package: building ${progress:-($(wc -l <"$log") lines of output)}"
    fi
  done
  if ! wait "$builder"; then
    tail -40 "$log"
    echo "windows-deps: $package failed; its log is $log" >&2
    exit 1
  fi
}

library() {
  local package=$1
  if [ -f "$prefix/.built-$package" ]; then
    step "$package: built already"
    return
  fi
  local begun=$SECONDS
  step "$package: begins"
  unpack "$package"
  apply_patches "$package"
  "build_$package"
  touch "$prefix/.built-$package"
  step "$package: done in $(((SECONDS - begun) / 60)) min $(((SECONDS - begun) % 60)) s"
}

build_libsdl2() {
  cmake_build libsdl2 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
}

# The player uses only Mix_OpenAudio, Mix_QuerySpec and Mix_HookMusic: every
# decoder off but WAVE and the built-in dr_mp3.
build_libsdl2-mixer() {
  cmake_build libsdl2-mixer -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_WAVE=ON
}

build_mpg123() {
  local build=$work/build-mpg123
  mkdir -p "$build"
  step "mpg123: configuring"
  (cd "$build" && "$work/sources/mpg123/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    CC=x86_64-w64-mingw32-gcc-posix --enable-shared --disable-static \
    --enable-modules=no --enable-network=no --with-cpu=x86-64 --with-default-audio=dummy \
    >"$build.configure.log" 2>&1) || { tail -40 "$build.configure.log"; exit 1; }
  step "mpg123: building"
  build_quietly mpg123 nice -n 15 make -C "$build" -j"$jobs"
  step "mpg123: installing"
  make -C "$build" install >/dev/null
}

# Schannel for TLS: libcurl.dll then imports only Windows' own DLLs. Debian's
# gnutls and nss patches rename the library in the autotools build only.
build_curl() {
  cmake_build curl -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

# Shared and release, with Qt's own copies of its third-party libraries, and
# only what the player uses. The host tools are Debian's Qt of the same
# version. tabletevent must be off: Debian's source has no wintab.
build_qt6-base() {
  local off=(
    network sql dbus printsupport opengl vulkan testlib concurrent xml zstd icu pkg_config
    tabletevent direct2d
    system_zlib system_png system_jpeg system_freetype system_harfbuzz system_pcre2
    system_doubleconversion system_textmarkdownreader
    jpeg gif sessionmanager
    graphicsview textodfwriter textmarkdownwriter calendarwidget mdiarea fontdialog colordialog
    wizard undocommand undostack undogroup undoview
  )
  local flags=() feature
  for feature in "${off[@]}"; do flags+=("-DFEATURE_$feature=OFF"); done
  # Qt is relocatable, and installed into the prefix with cmake --install:
  # configured for a fixed folder, its build goes on after a change of key
  # without compiling again.
  configure_prefix=$work/qt-configured-prefix cmake_build qt6-base -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DQT_GENERATE_SBOM=OFF -DFEATURE_widgets=ON -DFEATURE_gui=ON -DFEATURE_style_windowsvista=ON \
    "${flags[@]}"
}

for package in "${sources[@]}"; do
  library "$package"
done

step "removing the work folder"
rm -rf "$work"
touch "$complete"
step "complete: $prefix ($(du -sh "$prefix" | cut -f1))"
