#!/usr/bin/env bash
# Installs every Debian package needed to build, test and demo the player.
# Idempotent: asks apt only when something is missing.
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

# With --bench: what scripts/bench.sh needs besides.
if [ "${1:-}" = "--bench" ]; then
  packages+=(libbenchmark-dev hyperfine mpv sox libsox-fmt-mp3 lame time linux-perf python3
    iproute2 curl socat)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
