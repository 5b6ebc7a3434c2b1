#!/usr/bin/env bash
# Makes the benchmarks' four-minute track at 128 kbit/s, like a real one
# (about 3.8 MB): a 440 Hz tone, silent from 0:05 to 0:10, so that a place
# sought from the silence is heard as the first sound after it. MINUTES
# makes it that long instead (60: about 57.6 MB, for the far seek's growth
# with the track's length).
#   make-bench-track.sh OUT.mp3 [MINUTES]
set -euo pipefail
out=$1
minutes=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 "$work/before.wav" synth 5 sine 440 vol 0.5
sox -n -r 44100 -c 2 "$work/silence.wav" trim 0 5
sox -n -r 44100 -c 2 "$work/after.wav" synth $((minutes * 60 - 10)) sine 440 vol 0.5
sox "$work/before.wav" "$work/silence.wav" "$work/after.wav" "$work/long.wav"
lame --quiet -b 128 --cbr "$work/long.wav" "$out"
