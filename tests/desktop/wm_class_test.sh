#!/usr/bin/env bash
# The launcher's StartupWMClass must be the WM_CLASS the player's window gets
# on X11, or desktops show the running player as an unknown window beside its
# launcher. Qt takes it from the executable's name and the application name,
# not from the desktop file name.
# Usage: wm_class_test.sh PLAYER DESKTOP_FILE
set -euo pipefail
player=$1
desktop_file=$2

work=$(mktemp -d)
trap 'kill ${player_pid:-} ${xvfb_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy VELMO_SERVICE_HOST=127.0.0.1:9
# Not on the desktop's session bus, where it would show as a media player.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

expected=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$expected" ] || { echo "no StartupWMClass in $desktop_file"; exit 1; }

# A headless X server on the first free display, which it names itself.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$player" >"$work/player.out" 2>&1 &
player_pid=$!

# The player's shown top-level window: Qt's other windows stay unmapped.
player_window() {
  local window
  for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    xprop -id "$window" _NET_WM_PID | grep -qx "_NET_WM_PID(CARDINAL) = $player_pid" &&
      xwininfo -id "$window" | grep -q 'Map State: IsViewable' && { echo "$window"; return; }
  done
  true
}

# The window appears once Qt has started: up to ten seconds.
window=
for _ in $(seq 100); do
  window=$(player_window)
  [ -n "$window" ] && break
  kill -0 "$player_pid" 2>/dev/null || { echo "the player stopped:"; cat "$work/player.out"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no player window after 10 s"; exit 1; }

# WM_CLASS(STRING) = "instance", "class"
read -r instance class < <(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\1 \2/p') ||
  { echo "the player's window has no WM_CLASS"; exit 1; }
echo "WM_CLASS: instance $instance, class $class; StartupWMClass=$expected"
# Desktops match StartupWMClass against the class, some against the instance.
[ "$class" = "$expected" ] && [ "$instance" = "$expected" ]
