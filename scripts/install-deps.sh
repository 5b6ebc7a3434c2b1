#!/usr/bin/env bash
# Installs every Debian package needed to build, test and demo the player.
# Idempotent: asks apt only when something is missing.
# With --bench: what scripts/bench.sh needs besides.
# With --windows: what the whole player's Windows build needs besides: Debian's
# source packages (a deb-src entry) and the tools that cross-build them, and the
# tools that drive the Windows window under Wine. Kept apart so that a Linux
# test run neither installs them nor touches the apt sources.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libmpg123-dev libcpp-httplib-dev libgtest-dev
  clang libclang-rt-dev
  fonts-wqy-microhei
  xvfb xauth libx11-dev
  # Screen readers' view of the window, read over AT-SPI in the tests.
  python3-pyatspi at-spi2-core
  # The desktop files' checks and the Debian package.
  desktop-file-utils appstream dpkg-dev file x11-utils dbus-daemon libglib2.0-bin python3-gi lintian
  # The MPRIS tests drive the player as the desktop does.
  playerctl
  # The layers below the window built for Windows and tested under Wine.
  g++-mingw-w64-x86-64-posix wine64
)

windows=false
for arg in "$@"; do
  case "$arg" in
    --bench)
      packages+=(libbenchmark-dev hyperfine mpv sox libsox-fmt-mp3 lame time linux-perf python3
        iproute2 curl socat openssl libssl-dev)
      ;;
    --windows)
      windows=true
      packages+=(
        # Cross-building Qt, SDL2, SDL2_mixer, mpg123 and curl from Debian's sources
        # (scripts/build-windows-deps.sh); Qt's host tools come from qt6-base-dev-tools.
        mingw-w64-tools qt6-base-dev-tools perl python3 autoconf automake libtool
        bzip2 xz-utils
        # The zip a listener unpacks (scripts/package-windows.sh).
        zip unzip
        # Driving Wine's window on the headless X server, and its picture.
        xdotool xclip imagemagick
      )
      ;;
    *)
      echo "usage: $0 [--bench] [--windows]" >&2
      exit 2
      ;;
  esac
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# A deb-src entry beside each deb entry already configured (same URIs, suites,
# components and Signed-By), so that `apt-get source` finds Debian's sources.
# Writes nothing when an entry for source packages is already there.
source_list=/etc/apt/sources.list.d/velmo-deb-src.sources
needs_update=false
add_deb_src() {
  if grep -qsE '^(Types:.*deb-src|deb-src[ \t])' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; then
    # Configured, but never fetched: the source indexes are missing.
    ls /var/lib/apt/lists/*_Sources* >/dev/null 2>&1 || needs_update=true
    return
  fi
  local entries=""
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    # Each stanza whose Types has "deb", copied with Types: deb-src.
    entries+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[ \t]*([^\n]*[ \t])?deb([ \t]|\n|$)/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
      }' "$file")$'\n\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries: "deb [options] uri suite components".
    entries+=$(sed -nE 's/^deb([ \t])/deb-src\1/p' /etc/apt/sources.list | awk '
      { n = split($0, f, /[ \t]+/); opts = ""; i = 2
        if (f[2] ~ /^\[/) { while (f[i] !~ /\]$/) { opts = opts " " f[i]; i++ } opts = opts " " f[i]; i++ }
        gsub(/^ \[|\]$/, "", opts)
        uri = f[i]; suite = f[i + 1]; comps = ""
        for (j = i + 2; j <= n; j++) comps = comps (comps == "" ? "" : " ") f[j]
        print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components: " comps
        m = split(opts, o, /[ \t]+/)
        for (k = 1; k <= m; k++) if (o[k] ~ /^signed-by=/) { sub(/^signed-by=/, "", o[k]); print "Signed-By: " o[k] }
        print "" }')
  fi
  if [ -z "${entries//[$'\n']/}" ]; then
    echo "install-deps: no deb entry found to add a deb-src entry beside" >&2
    exit 1
  fi
  echo "install-deps: adding $source_list"
  printf '%s\n' "$entries" | sed -e '/./,$!d' | cat -s | "${sudo[@]}" tee "$source_list" >/dev/null
  needs_update=true
}
$windows && add_deb_src

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && ! $needs_update && exit 0

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
[ ${#missing[@]} -eq 0 ] || "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
