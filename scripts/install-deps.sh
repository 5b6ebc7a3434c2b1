#!/usr/bin/env bash
# Installs every Debian package needed to build, test and demo the player.
# Idempotent: asks apt only when something is missing.
# With --bench: what scripts/bench.sh needs besides.
# With --windows-app: what packaging the whole player for Windows and driving
# its window under Wine need besides, once its libraries are built.
# With --windows: that, and what building those libraries needs: Debian's
# source packages (a deb-src entry) and the tools that cross-build them.
# Kept apart so that a Linux test run neither installs them nor touches the
# apt sources.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libmpg123-dev libcpp-httplib-dev libgtest-dev
  libsqlite3-dev libtag1-dev libsqlitecpp-dev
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

# What the whole player's Windows stage needs once the libraries are built:
# the zip a listener unpacks (scripts/package-windows.sh), and the tools that
# drive Wine's window on the headless X server and take its picture.
windows_app=(zip unzip xdotool xclip imagemagick)

windows=false
for arg in "$@"; do
  case "$arg" in
    --bench)
      packages+=(libbenchmark-dev hyperfine mpv sox libsox-fmt-mp3 lame time linux-perf python3
        iproute2 curl socat openssl libssl-dev)
      ;;
    --windows-app)
      packages+=("${windows_app[@]}")
      ;;
    --windows)
      windows=true
      packages+=(
        "${windows_app[@]}"
        # Cross-building Qt, SDL2, SDL2_mixer, mpg123, curl, SQLite, TagLib and
        # SQLiteCpp from Debian's sources (scripts/build-windows-deps.sh); Qt's
        # host tools come from qt6-base-dev-tools, SQLite's generated sources
        # need tclsh, TagLib takes utf8cpp's headers from libutfcpp-dev.
        mingw-w64-tools qt6-base-dev-tools perl python3 autoconf automake libtool tcl libutfcpp-dev
        bzip2 xz-utils zstd
      )
      ;;
    *)
      echo "usage: $0 [--bench] [--windows-app] [--windows]" >&2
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

# Another apt or dpkg (a developer's, unattended-upgrades) may hold the lock:
# apt-get waits up to 10 minutes for dpkg's, and this waits as long for the
# lists' lock, which apt-get update does not wait for, saying once that it does.
apt_lock_timeout=600
# The process holding FILE's lock, from /proc/locks (readable by anyone).
lock_holder() {
  local inode
  inode=$(stat -c %i "$1" 2>/dev/null) || return 1
  awk -v inode="$inode" '$2 != "->" && $6 ~ (":" inode "$") { print $5; exit }' /proc/locks
}
wait_for_apt() {
  local lock holder said=false until=$((SECONDS + apt_lock_timeout))
  for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
    while holder=$(lock_holder "$lock") && [ -n "$holder" ] && [ $SECONDS -lt $until ]; do
      if ! $said; then
        echo "install-deps: waiting for $(ps -o comm= -p "$holder" 2>/dev/null || echo a process) (pid $holder)," \
          "which holds $lock, for up to $((apt_lock_timeout / 60)) minutes"
        said=true
      fi
      sleep 2
    done
  done
}
apt_get() {
  wait_for_apt
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$apt_lock_timeout "$@"
}

export DEBIAN_FRONTEND=noninteractive
apt_get update -q
[ ${#missing[@]} -eq 0 ] || apt_get install -y -q --no-install-recommends "${missing[@]}"
