#!/usr/bin/env bash
# Runs the real velmo-player.exe (from scripts/package-windows.sh) under
# wine64 on a headless X server against the stand-in service, and drives it as
# a listener would, with xdotool on Wine's X11 window: a search for 周杰伦, a
# double-click on 晴天, its tone in SDL's disk output, a second player beside
# it, ▶/|| and the media keys, 下载, and closing the window. The account's
# folders lie in a profile named in Chinese. Checks the Chinese names of the
# cache file, the saved MP3 (tagged) and its .lrc, the settings file under the
# profile's AppData, and an exit status of 0. Leaves the window's picture in
# $build_dir/window-windows.png.
# Needs build/bin/velmo-standin (scripts/build.sh velmo-standin).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build_dir=$repo/${VELMO_BUILD_DIR:-build-windows-app}
stage=$build_dir/velmo-player
standin=$repo/build/bin/velmo-standin

if [ -z "${VELMO_UNDER_XVFB:-}" ]; then
  VELMO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

started=$SECONDS
step() { printf '[windows-app %3ds] %s\n' $((SECONDS - started)) "$*"; }
fail() {
  echo "windows-app: FAILED: $*" >&2
  [ -n "${window:-}" ] && import -window root "$build_dir/window-failed.png" 2>/dev/null &&
    echo "windows-app: the screen is in $build_dir/window-failed.png" >&2
  [ -f "$build_dir/player.log" ] && tail -20 "$build_dir/player.log" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local until=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.5
  done
}

[ -x "$stage/velmo-player.exe" ] || fail "no $stage/velmo-player.exe: run scripts/package-windows.sh"
[ -x "$standin" ] || fail "no $standin: run scripts/build.sh velmo-standin"

# A Wine prefix of the stage's own, with a Chinese font.
export WINEPREFIX=$build_dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(dirname "$wine")/wineserver
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
  step "making the Wine prefix"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
# The account's folders in a profile whose name is Chinese, redirected as an
# administrator redirects them: the shell reads them from the registry.
profile_name=测试用户
profile=$WINEPREFIX/drive_c/users/$profile_name
rm -rf "$profile"
mkdir -p "$profile/AppData/Roaming" "$profile/AppData/Local" "$profile/Music"
for folder in "AppData=AppData\\Roaming" "Local AppData=AppData\\Local" "My Music=Music"; do
  LC_ALL=C.UTF-8 "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    /v "${folder%%=*}" /t REG_EXPAND_SZ /d "C:\\users\\$profile_name\\${folder#*=}" /f >/dev/null 2>&1
done
"$wineserver" -w
sound=$WINEPREFIX/drive_c/velmo-sound.raw
rm -f "$sound"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$standin" --port "$port" --web-refuses >"$build_dir/standin.log" 2>&1 &
standin_pid=$!
player_pid=
second_pid=
clipboard_pid=
# Everything the stage started ends with it: a process left behind keeps the
# caller's output open, and the caller waiting.
cleanup() {
  local pid
  for pid in $player_pid $second_pid $clipboard_pid $standin_pid; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
  for pid in $player_pid $second_pid $clipboard_pid $standin_pid; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

step "starting velmo-player.exe under Wine, the stand-in on port $port"
launched=$(date +%s.%N)
(cd "$stage" && VELMO_SERVICE_HOST=127.0.0.1:$port SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='C:\velmo-sound.raw' \
  exec "$wine" velmo-player.exe) >"$build_dir/player.log" 2>&1 &
player_pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Velmo_music' | head -1) || fail "no window"
step "the window is up after $(awk -v from="$launched" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }') s"
sleep 2
import -window root "$build_dir/screen-started.png"

# The window's own coordinates: with no window manager Wine draws no frame.
click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; }
double_click() { xdotool mousemove --window "$window" "$1" "$2" click --repeat 2 --delay 80 1; }
key() { xdotool key "$@"; }  # to whichever window Wine has given the focus

# The player's files, as Linux sees them.
cache_file() { ls "$profile"/AppData/Local/velmo/music_back_file/*.mp3 2>/dev/null | head -1; }
cached() { [ -n "$(cache_file)" ]; }
# The tone of the last 100 ms of the disk output (16-bit stereo, 44100 Hz), 0 for silence.
heard_tone() {
  python3 - "$sound" <<'EOF'
import math, struct, sys
window = 4410
try:
    data = open(sys.argv[1], 'rb').read()
except OSError:
    print(0); sys.exit()
frames = len(data) // 4
if frames < window:
    print(0); sys.exit()
left = [struct.unpack_from('<h', data, (frames - window + i) * 4)[0] / 32768 for i in range(window)]
rms = math.sqrt(sum(x * x for x in left) / window)
crossings = sum(1 for a, b in zip(left, left[1:]) if a < 0 <= b)
print(round(crossings * 10) if rms > 0.05 else 0)
EOF
}
sounding() { [ "$(heard_tone)" -gt 0 ]; }
silent() { [ "$(heard_tone)" -eq 0 ]; }

step "searching for 周杰伦 (typed through the clipboard: xdotool cannot type CJK into Wine)"
# xclip serves the clipboard until another program takes it: kept in the
# foreground of a process of this script's (-quiet), away from its output.
printf '周杰伦' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clipboard_pid=$!
on_clipboard() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = 周杰伦 ]; }
wait_for 10 on_clipboard || fail "周杰伦 is not on the clipboard"
click 270 25
key ctrl+v Return
# The player writes each row it lists to its output as well.
rows() { grep -c ' 周杰伦 http' "$build_dir/player.log" || true; }
listed() { [ "$(rows)" -gt 0 ]; }
wait_for 30 listed || fail "no rows for 周杰伦"
sleep 1
step "$(rows) rows listed"
import -window root "$build_dir/screen-search.png"

step "double-clicking the first row"
double_click 200 112
wait_for 60 cached || fail "no track arrived in the cache under the local AppData"
step "the cache file: $(basename "$(cache_file)")"
[ "$(basename "$(cache_file)")" = "晴天-周杰伦.mp3" ] || fail "the cache file is not named 晴天-周杰伦.mp3"
wait_for 30 sounding || fail "no tone in the disk output"
step "heard a tone of $(heard_tone) Hz"
import -window "$window" "$build_dir/window-windows.png"
# Wine runs the program in a process of its own named after it.
step "memory while playing: $(ps -eo rss=,args= | awk '/[v]elmo-player\.exe/ && !/wine64 velmo/ { print int($1 / 1024) " MiB"; exit }')"

step "pausing and going on with ▶/||"
click 368 73
wait_for 10 silent || fail "still sounding after ||"
click 368 73
wait_for 10 sounding || fail "silent after ▶"

step "pausing and going on with the keyboard's play/pause key"
key XF86AudioPlay
wait_for 10 silent || fail "still sounding after the play/pause key"
key XF86AudioPlay
wait_for 10 sounding || fail "silent after the play/pause key again"

# The title of the track that started last, from the line the player writes for it.
last_started() { grep '^http://[^ ]*/mp3/' "$build_dir/player.log" | tail -1 | cut -d' ' -f2; }
step "going on to the next track and back with the keyboard's next and previous keys"
key XF86AudioNext
wait_for 20 eval '[ "$(last_started)" != 晴天 ]' || fail "the next key started no other track"
step "the next key started $(last_started)"
key XF86AudioPrev
wait_for 20 eval '[ "$(last_started)" = 晴天 ]' || fail "the previous key did not go back to 晴天"
wait_for 30 sounding || fail "silent after the previous key"

# After the keys: the tracks are four seconds long, and the second player takes
# some of them.
step "a second player beside the first: a cache folder of its own, and the media keys the first holds"
(cd "$stage" && VELMO_SERVICE_HOST=127.0.0.1:$port SDL_AUDIODRIVER=dummy exec "$wine" velmo-player.exe) \
  >"$build_dir/second-player.log" 2>&1 &
second_pid=$!
two_windows() { [ "$(xdotool search --onlyvisible --name '^Velmo_music' | wc -l)" -ge 2 ]; }
wait_for 60 two_windows || fail "no second window"
second=$(xdotool search --onlyvisible --name '^Velmo_music' | grep -vx "$window" | head -1)
held_line() { grep -q '^media keys play/pause, next, previous are held by another program' "$build_dir/second-player.log"; }
wait_for 10 held_line || fail "the second player did not say that the media keys are held"
# Start-up empties the cache folder it has locked; the lock beside it shows the claim.
[ -f "$profile/AppData/Local/velmo/music_back_file-2.lock" ] || fail "the second player has no cache folder of its own"
[ -n "$(cache_file)" ] || fail "the second player emptied the first one's cache"
xdotool windowfocus --sync "$second" key alt+F4
wait "$second_pid" || fail "the second player ended with status $?"
second_pid=
xdotool windowfocus --sync "$window"

step "saving with 下载"
click 60 73
saved="$profile/Music/Download music/晴天-周杰伦.mp3"
wait_for 60 test -s "$saved" || fail "no $saved"
wait_for 10 test -s "${saved%.mp3}.lrc" || fail "no lyrics beside $saved"
# TagLib (libtag.dll) tagged it before it took its name: an ID3v2.4 tag first.
[ "$(head -c 4 "$saved" | od -An -tx1 | tr -d ' \n')" = "49443304" ] || fail "$saved has no ID3v2.4 tag"
sleep 1
key Return # the message that the save succeeded
step "saved: $(ls "$(dirname "$saved")" | tr '\n' ' ')"

step "turning the volume down (Ctrl+↓), a setting to keep"
key ctrl+Down
sleep 1

step "closing the window"
key alt+F4
status=0
wait "$player_pid" || status=$?
player_pid=
[ $status -eq 0 ] || fail "the player ended with status $status"
settings=$profile/AppData/Roaming/velmo/settings.ini
[ -f "$settings" ] || fail "no settings file under the profile's roaming AppData"
grep -q '^volume' "$settings" || grep -qi 'volume' "$settings" || fail "no volume in $settings"
step "settings: ${settings#"$WINEPREFIX"/}: $(tr '\n' ' ' <"$settings")"
step "passed in $((SECONDS - started)) s"
