#!/usr/bin/env bash
# Renders the PNG icons from the scalable one (share/icons/hicolor/). Run by
# hand after changing the SVG; the PNGs are committed so that building and
# packaging do not need the renderer.
set -euo pipefail

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "make-icons.sh: rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi

icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/share/icons/hicolor"
svg="$icons/scalable/apps/io.github.velmo.Velmo.svg"
for size in 48 128; do
  out="$icons/${size}x${size}/apps/io.github.velmo.Velmo.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out"
  echo "$out: $(stat -c %s "$out") bytes"
done
