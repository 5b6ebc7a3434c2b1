#!/usr/bin/env bash
# Makes the MP3 tones the stand-in music service serves (standin/tones/).
# Run once by hand; the resulting files are committed. Each tone is a plain
# sine at its own frequency, far enough apart that a test can tell from the
# decoded audio which track is playing.
set -euo pipefail

for tool in sox lame; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make-tones.sh: $tool is missing: apt-get install sox lame" >&2
    exit 1
  fi
done

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/standin/tones"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for freq in 262 392 523 659 784 988; do
  # No dither, so every run makes the same bytes.
  sox -D -n -r 44100 -c 1 -b 16 "$work/tone-$freq.wav" synth 4 sine "$freq" vol 0.5
  lame --quiet -b 128 --cbr -m m "$work/tone-$freq.wav" "$out/tone-$freq.mp3"
  echo "$out/tone-$freq.mp3: $(stat -c %s "$out/tone-$freq.mp3") bytes"
done

# One tone at 320 kbit/s too, for the level a look-up asks for.
sox -D -n -r 44100 -c 1 -b 16 "$work/tone-523.wav" synth 4 sine 523 vol 0.5
lame --quiet -b 320 --cbr -m m "$work/tone-523.wav" "$out/tone-523-320k.mp3"
echo "$out/tone-523-320k.mp3: $(stat -c %s "$out/tone-523-320k.mp3") bytes"
