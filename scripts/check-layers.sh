#!/usr/bin/env bash
# Fails when a layer of src/ includes a layer above it, or when a layer below
# the window includes Qt. Each layer is read with its sub-folders (the
# window's rooms). The layers, each allowed to include itself and
# those listed after it:
#   app -> library, service, playback; service, playback -> net -> support;
#   library -> support
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A allowed=(
  [support]="support"
  [net]="net support"
  [service]="service net support"
  [playback]="playback net support"
  [library]="library support"
  [app]="app library service playback net support"
)

status=0
for layer in "${!allowed[@]}"; do
  pattern=$(tr ' ' '|' <<<"${allowed[$layer]}")
  # Project includes are quoted and start with a layer's folder.
  while IFS= read -r line; do
    echo "check-layers: $layer may not include this: $line" >&2
    status=1
  done < <(grep -rHnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s+"[a-z_]+/' "$layer" |
    grep -vE "#\s*include\s+\"($pattern)/" || true)
  if [ "$layer" != app ]; then
    while IFS= read -r line; do
      echo "check-layers: $layer may not use Qt: $line" >&2
      status=1
    done < <(grep -rHnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s+<Q' "$layer" || true)
  fi
done
[ $status -eq 0 ] && echo "check-layers: every include goes downwards"
exit $status
