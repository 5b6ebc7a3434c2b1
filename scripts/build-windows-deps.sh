#!/usr/bin/env bash
# Builds, from Debian's own source packages, the libraries the whole player
# needs on Windows and Debian has no Windows build of: Qt 6 base (Core, Gui,
# Widgets, the windows platform plugin, the windowsvista style), SDL2,
# SDL2_mixer, mpg123, curl with Schannel, SQLite, TagLib and SQLiteCpp.
# Cross-built with mingw-w64 (cmake/mingw-w64-x86_64-app.cmake).
#
# Each library is cached on its own, in
#   ${XDG_CACHE_HOME:-~/.cache}/velmo/windows-deps/<library>-<key>
# where the key hashes the library's source version (that of Debian's package
# for Linux installed here, e.g. libsqlite3-dev for sqlite3), its recipe below,
# its patches (scripts/windows-deps/<library>-*.patch), the toolchain file, the
# compiler and the keys of the libraries it is built against. A change to one
# library's recipe builds that library again and what depends on it, no more.
# The player's build takes one folder, prefix-<hash of the keys>, assembled
# from the libraries' folders with hard links.
#
# A library is built in a work folder of its own, removed once it is
# installed; after a failure it is kept, and a second run goes on from there.
#   (no option)      unpacks or builds what is missing, then assembles the prefix
#   --print-prefix   prints the prefix and exits 0 if every library is there
#                    (assembling the prefix from them if need be), 1 if not;
#                    asks neither apt nor the network anything
#   --plan           prints a line per library: cached, seed or build, with the
#                    seconds a build would take with these jobs; then the total
#   --export DIR     writes each cached library as DIR/<library>-<key>.tar.zst
# VELMO_DEPS_JOBS (all cores) sets the build's parallel jobs.
# VELMO_WINDOWS_DEPS_SEED=DIR: a library found there as <library>-<key>.tar.zst
# (from --export) is unpacked instead of built.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELMO_DEPS_JOBS:-$(nproc)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo/windows-deps
toolchain=$repo/cmake/mingw-w64-x86_64-app.cmake
patches=$repo/scripts/windows-deps
seed=${VELMO_WINDOWS_DEPS_SEED:-}

# In build order: each after the libraries it is built against.
libraries=(libsdl2 libsdl2-mixer mpg123 curl qt6-base sqlite3 taglib sqlitecpp)
# The Debian package for Linux whose source version each is built from.
declare -A linux_package=(
  [libsdl2]=libsdl2-dev [libsdl2-mixer]=libsdl2-mixer-dev [mpg123]=libmpg123-dev
  [curl]=libcurl4-openssl-dev [qt6-base]=qt6-base-dev [sqlite3]=libsqlite3-dev
  [taglib]=libtag1-dev [sqlitecpp]=libsqlitecpp-dev
)
declare -A depends=([libsdl2-mixer]=libsdl2 [sqlitecpp]=sqlite3)
# What else goes into a library's key: Qt's host tools are Debian's Qt of the
# same version (its key has it already); TagLib takes Debian's utf8cpp headers.
declare -A also_keyed=([taglib]=libutfcpp-dev)
# The cost of a build: seconds that do not shrink with more jobs (fetching,
# configuring, installing), measured with 15 jobs on a shared machine, and the
# compiler's seconds, which the jobs share: fitted to the whole build's 19
# minutes with 2 jobs and its 7 with 15, which went no faster than 8 would
# (the machine was shared).
declare -A serial_seconds=(
  [libsdl2]=19 [libsdl2-mixer]=1 [mpg123]=14 [curl]=42 [qt6-base]=40 [sqlite3]=7 [taglib]=2 [sqlitecpp]=1
)
declare -A compile_seconds=(
  [libsdl2]=80 [libsdl2-mixer]=40 [mpg123]=40 [curl]=80 [qt6-base]=1800 [sqlite3]=90 [taglib]=80 [sqlitecpp]=40
)
useful_jobs=8

started=$SECONDS
step() {
  local elapsed=$((SECONDS - started))
  printf '[windows-deps %3d:%02d] %s\n' $((elapsed / 60)) $((elapsed % 60)) "$*"
}
fail() {
  echo "windows-deps: $*" >&2
  exit 1
}

mode=build
export_dir=
case "${1:-}" in
  --print-prefix) mode=print ;;
  --plan) mode=plan ;;
  --export)
    mode="export"
    export_dir=${2:?usage: $0 --export DIR}
    ;;
  "") ;;
  *)
    echo "usage: $0 [--print-prefix | --plan | --export DIR]" >&2
    exit 2
    ;;
esac

# The source version of PACKAGE's Debian package: the installed one's, else
# the candidate's. Read from dpkg's and apt's local files only.
source_version() {
  local version
  version=$(dpkg-query -W -f '${db:Status-Status} ${source:Version}\n' "$1" 2>/dev/null |
    awk '$1 == "installed" { print $2 }')
  [ -n "$version" ] || version=$(apt-cache show --no-all-versions "$1" 2>/dev/null | awk '
    /^Version:/ { version = $2 }
    /^Source:/ && $3 != "" { gsub(/[()]/, "", $3); source = $3 }
    END { print source != "" ? source : version }')
  [ -n "$version" ] || fail "no version of $1 known to dpkg or apt (scripts/install-deps.sh installs it)"
  echo "$version"
}

# A library's recipe, as part of its key: its build function, the helpers
# that function calls, and those that fetch and patch every library's source.
recipe() {
  local library=$1 helper
  declare -f "build_$library" unpack apply_patches
  for helper in cmake_build autotools_build; do
    if declare -f "build_$library" | grep -qw "$helper"; then declare -f "$helper"; fi
  done
}

declare -A version key folder
compiler=
# Computes every library's key; run once the recipes are defined.
compute_keys() {
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion) ||
    fail "no x86_64-w64-mingw32-g++-posix (scripts/install-deps.sh installs it)"
  local library dependency extra
  for library in "${libraries[@]}"; do
    version[$library]=$(source_version "${linux_package[$library]}")
    key[$library]=$( {
      echo "$library ${version[$library]}"
      recipe "$library"
      cat "$toolchain"
      cat "$patches/$library"-*.patch 2>/dev/null || true
      echo "$compiler"
      for extra in ${also_keyed[$library]:-}; do echo "$extra $(source_version "$extra")"; done
      for dependency in ${depends[$library]:-}; do echo "$dependency ${key[$dependency]}"; done
    } | sha256sum | cut -c1-16)
    folder[$library]=$cache/$library-${key[$library]}
  done
}

complete() { [ -f "${folder[$1]}/.complete" ]; }
seed_file() { echo "$seed/$1-${key[$1]}.tar.zst"; }
seeded() { [ -n "$seed" ] && [ -f "$(seed_file "$1")" ]; }
# Seconds a build of LIBRARY takes with $jobs jobs.
estimate() {
  local shared=$((jobs < useful_jobs ? jobs : useful_jobs))
  echo $((serial_seconds[$1] + compile_seconds[$1] / shared))
}

# The folders a library is built against, as CMake's list and as pkg-config's.
dependency_folders() {
  local dependency list=()
  for dependency in ${depends[$1]:-}; do list+=("${folder[$dependency]}"); done
  local IFS=';'
  echo "${list[*]}"
}

# Unpacks the library's source package into $source with Debian's patches.
unpack() {
  local package=$1
  [ -d "$source" ] && return
  step "$package: fetching $package ${version[$package]}"
  local download=$work/download
  rm -rf "$download"
  mkdir -p "$download"
  # mpg123: the tarball arrives, then its .asc signature is not found (404)
  # and apt-get fails; the checks below find what is there.
  (cd "$download" && apt-get source --download-only -q "$package=${version[$package]}" >/dev/null 2>&1) || true
  local dsc
  dsc=$(find "$download" -maxdepth 1 -name '*.dsc' | head -1)
  [ -n "$dsc" ] || fail "$package ${version[$package]}: apt-get source fetched nothing (no deb-src entry, no network, or a newer version is out: upgrade ${linux_package[$package]})"
  if (cd "$download" && dpkg-source -x "$dsc" "$source.tmp" >/dev/null 2>&1); then
    mv "$source.tmp" "$source"
  else
    rm -rf "$source.tmp"
    step "$package: dpkg-source failed, unpacking the tarballs and applying debian/patches/series"
    local orig debian
    orig=$(find "$download" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' | head -1)
    debian=$(find "$download" -maxdepth 1 -name '*.debian.tar.*' | head -1)
    [ -n "$orig" ] && [ -n "$debian" ] || fail "$package's tarballs were not fetched"
    mkdir -p "$source.tmp"
    tar xf "$orig" -C "$source.tmp" --strip-components=1
    tar xf "$debian" -C "$source.tmp"
    local patch
    while read -r patch _; do
      case "$patch" in "" | \#*) continue ;; esac
      patch -d "$source.tmp" -p1 -s <"$source.tmp/debian/patches/$patch"
    done <"$source.tmp/debian/patches/series"
    mv "$source.tmp" "$source"
  fi
  rm -rf "$download"
}

# Applies the project's patches for the library, each once.
apply_patches() {
  local package=$1 patch
  for patch in "$patches/$package"-*.patch; do
    [ -e "$patch" ] || continue
    if patch -d "$source" -p1 -R -s -f --dry-run <"$patch" >/dev/null 2>&1; then
      continue
    fi
    step "$package: applying $(basename "$patch")"
    patch -d "$source" -p1 -s -f <"$patch"
  done
}

# CMake configure and build with the toolchain, installing into $destination.
cmake_build() {
  local package=$1
  shift
  step "$package: configuring"
  cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMO_WINDOWS_DEPS="$(dependency_folders "$package")" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="${configure_prefix:-$destination}" "$@" \
    >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; fail "$package: configuring failed"; }
  step "$package: building"
  build_quietly "$package" nice -n 15 cmake --build "$build" --parallel "$jobs"
  step "$package: installing"
  cmake --install "$build" --prefix "$destination" >/dev/null
}

# configure --host and make, installing into $destination.
autotools_build() {
  local package=$1
  shift
  mkdir -p "$build"
  step "$package: configuring"
  (cd "$build" && "$source/configure" --build=x86_64-linux-gnu --host=x86_64-w64-mingw32 \
    --prefix="$destination" CC=x86_64-w64-mingw32-gcc-posix --enable-shared --disable-static "$@" \
    >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log"; fail "$package: configuring failed"; }
  step "$package: building"
  # A recipe may give make variables, and targets the makefile does not name
  # as others' prerequisites, made first.
  # shellcheck disable=SC2206 # words, as make takes them
  local variables=(${make_variables:-})
  if [ -n "${first_targets:-}" ]; then
    make -C "$build" "${variables[@]}" $first_targets >"$work/first-targets.log" 2>&1 ||
      { tail -20 "$work/first-targets.log"; fail "$package: making $first_targets failed"; }
  fi
  build_quietly "$package" nice -n 15 make -C "$build" -j"$jobs" "${variables[@]}"
  step "$package: installing"
  make -C "$build" "${variables[@]}" install >/dev/null
}

# Runs a build, printing a progress line each minute instead of its output.
build_quietly() {
  local package=$1 log=$work/build.log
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
    fail "$package failed; its log is $log"
  fi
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

# libtool's winepath starts Wine while mpg123 builds.
build_mpg123() {
  autotools_build mpg123 --enable-modules=no --enable-network=no --with-cpu=x86-64 --with-default-audio=dummy
  "$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver" -k 2>/dev/null || true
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
  # Qt is relocatable: configured for a folder in its work folder, installed
  # into its own with cmake --install.
  configure_prefix=$work/configured-prefix cmake_build qt6-base -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DQT_GENERATE_SBOM=OFF -DFEATURE_widgets=ON -DFEATURE_gui=ON -DFEATURE_style_windowsvista=ON \
    "${flags[@]}"
}

# As Debian builds it (debian/rules' options), but without loading extensions:
# Debian's patch to configure.ac looks for dlopen, which Windows has not.
# Debian's patches change configure.ac, so configure is made again as Debian
# does; CROSS_BUILDING makes the parser generator a program for this machine.
# Cross-built, configure takes the programs' suffix from config_TARGET_EXEEXT
# (".exe" makes it Windows' SQLite, not Unix's), and gives the programs it
# runs here the same suffix, which its scripts do not expect: BEXE= drops it.
# The extensions' sources in ext/ include the generated sqlite3.h without
# naming it: it is made first.
build_sqlite3() {
  step "sqlite3: autoreconf"
  (cd "$source" && autoreconf -fi >"$work/autoreconf.log" 2>&1) ||
    { tail -20 "$work/autoreconf.log"; fail "sqlite3: autoreconf failed"; }
  local defines=(
    SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS
    SQLITE_ENABLE_RTREE=1 SQLITE_SOUNDEX=1 SQLITE_ENABLE_UNLOCK_NOTIFY SQLITE_OMIT_LOOKASIDE=1
    SQLITE_ENABLE_DBSTAT_VTAB SQLITE_ALLOW_ROWID_IN_VIEW SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
    SQLITE_ENABLE_JSON1 SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_THREADSAFE=1 SQLITE_ENABLE_FTS3_TOKENIZER=1
    SQLITE_USE_URI=1 SQLITE_MAX_SCHEMA_RETRY=25 SQLITE_ENABLE_PREUPDATE_HOOK SQLITE_ENABLE_SESSION
    SQLITE_ENABLE_STMTVTAB SQLITE_MAX_VARIABLE_NUMBER=250000
  )
  CROSS_BUILDING=yes make_variables=BEXE= first_targets=sqlite3.h autotools_build sqlite3 BCC=gcc config_TARGET_EXEEXT=.exe --enable-threadsafe --enable-json --enable-fts4 \
    --enable-fts5 --disable-load-extension --disable-amalgamation --disable-tcl --disable-readline \
    --disable-editline CFLAGS="-O2 -fno-strict-aliasing ${defines[*]/#/-D}"
}

# Debian's patch takes utf8cpp from libutfcpp-dev: its headers are C++ of no
# machine's own, and their folder holds nothing else. No zlib: it only reads
# compressed ID3v2 frames, and would be one more DLL.
build_taglib() {
  cmake_build taglib -DBUILD_SHARED_LIBS=ON -DWITH_ZLIB=OFF -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_BINDINGS=OFF -DWITH_ASF=ON -DWITH_MP4=ON -DCMAKE_CXX_FLAGS="-isystem /usr/include/utf8cpp -DNDEBUG"
}

# A static library, as Debian's, against the SQLite built here, which loads
# no extensions. Stack protection off: with mingw it needs libssp, which the
# player does not ship.
build_sqlitecpp() {
  cmake_build sqlitecpp -DSQLITECPP_INTERNAL_SQLITE=OFF -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF \
    -DSQLITECPP_BUILD_TESTS=OFF -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLITECPP_USE_STACK_PROTECTION=OFF \
    -DSQLITE_OMIT_LOAD_EXTENSION=ON
}

compute_keys
combined=$cache/prefix-$(for library in "${libraries[@]}"; do echo "$library ${key[$library]}"; done |
  sha256sum | cut -c1-16)

# Links every library's folder into the combined prefix, once all are there.
# The text files that name a library's folder (pkg-config's, taglib-config)
# are copies that name the prefix instead: CMake looks for what they list
# under the prefix only.
assemble() {
  [ -f "$combined/.complete" ] && return
  local library
  for library in "${libraries[@]}"; do complete "$library" || return 1; done
  local partial=$combined.partial-$$ text
  rm -rf "$partial"
  mkdir -p "$partial"
  for library in "${libraries[@]}"; do
    cp -al "${folder[$library]}/." "$partial/"
    rm "$partial/.complete" "$partial/.built-in"
    { grep -rlIF "${folder[$library]}" "${folder[$library]}" || true; } | while read -r text; do
      text=$partial/${text#"${folder[$library]}"/}
      [ -f "$text" ] || continue
      # sed -i writes a new file: the library's own stays as it is.
      sed -i "s|${folder[$library]}|$combined|g" "$text"
    done
  done
  touch "$partial/.complete"
  # One left incomplete is not in use.
  [ -f "$combined/.complete" ] || rm -rf "$combined"
  mv -T "$partial" "$combined" 2>/dev/null || rm -rf "$partial"
  [ -f "$combined/.complete" ]
}

case $mode in
  print)
    echo "$combined"
    assemble
    exit
    ;;
  plan)
    total=0
    for library in "${libraries[@]}"; do
      if complete "$library"; then
        echo "$library ${key[$library]} cached 0"
      elif seeded "$library"; then
        echo "$library ${key[$library]} seed 5"
        total=$((total + 5))
      else
        echo "$library ${key[$library]} build $(estimate "$library")"
        total=$((total + $(estimate "$library")))
      fi
    done
    echo "total $total"
    exit 0
    ;;
  export)
    mkdir -p "$export_dir"
    missing=()
    for library in "${libraries[@]}"; do
      if ! complete "$library"; then
        missing+=("$library")
        continue
      fi
      out=$export_dir/$library-${key[$library]}.tar.zst
      tar -C "$cache" -cf - "$library-${key[$library]}" | zstd -q -T0 -19 -f -o "$out.partial"
      mv "$out.partial" "$out"
      echo "$out ($(du -h "$out" | cut -f1))"
    done
    [ ${#missing[@]} -eq 0 ] || fail "not built, so not exported: ${missing[*]}"
    exit 0
    ;;
esac

if assemble; then
  step "complete already: $combined"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

# Unpacks LIBRARY's file from the seed folder into its folder; the .pc files
# and scripts there name the folder it was built in, and now name this one.
unpack_seed() {
  local library=$1 file partial
  file=$(seed_file "$library")
  partial=$cache/.seed-$library-$$
  rm -rf "$partial"
  mkdir -p "$partial"
  zstd -q -dc "$file" | tar -C "$partial" -xf - || { rm -rf "$partial"; fail "$library: cannot unpack $file"; }
  local unpacked=$partial/$library-${key[$library]}
  [ -f "$unpacked/.complete" ] || { rm -rf "$partial"; fail "$library: $file holds no complete $library"; }
  local built_in
  built_in=$(cat "$unpacked/.built-in")
  if [ "$built_in" != "${folder[$library]}" ]; then
    { grep -rlIF "$built_in" "$unpacked" || true; } | while read -r text; do
      sed -i "s|$built_in|${folder[$library]}|g" "$text"
    done
    echo "${folder[$library]}" >"$unpacked/.built-in"
  fi
  rm -rf "${folder[$library]}"
  mv "$unpacked" "${folder[$library]}"
  rm -rf "$partial"
}

to_build=()
for library in "${libraries[@]}"; do
  if complete "$library"; then
    step "$library: cached in ${folder[$library]}"
  elif seeded "$library"; then
    step "$library: unpacking $(seed_file "$library")"
    unpack_seed "$library"
  else
    to_build+=("$library")
  fi
done

if [ ${#to_build[@]} -gt 0 ]; then
  # The deb-src entry and the cross tools.
  "$repo/scripts/install-deps.sh" --windows
  step "building ${to_build[*]} ($jobs jobs)"
fi

# pkg-config, when a build asks, sees only what the library is built against.
export PKG_CONFIG_PATH=
unset DISPLAY
for library in ${to_build[@]+"${to_build[@]}"}; do
  begun=$SECONDS
  destination=${folder[$library]}
  work=$cache/work/$library-${key[$library]}
  source=$work/source
  build=$work/build
  mkdir -p "$work"
  step "$library ${version[$library]}: begins, into $destination (work folder $work)"
  pkg_config=()
  for dependency in ${depends[$library]:-}; do pkg_config+=("${folder[$dependency]}/lib/pkgconfig"); done
  PKG_CONFIG_LIBDIR=$(IFS=:; echo "${pkg_config[*]:-/nonexistent}")
  export PKG_CONFIG_LIBDIR
  # A Wine prefix of the library's own, should its build start Wine.
  export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$destination"
  unpack "$library"
  apply_patches "$library"
  "build_$library"
  echo "$destination" >"$destination/.built-in"
  touch "$destination/.complete"
  rm -rf "$work"
  step "$library: done in $(((SECONDS - begun) / 60)) min $(((SECONDS - begun) % 60)) s"
done
rmdir "$cache/work" 2>/dev/null || true

assemble || fail "the prefix could not be assembled in $combined"
step "complete: $combined ($(du -sh "$combined" | cut -f1))"
