#!/usr/bin/env bash
# Builds the player in Release into build-package/ (or $VELMO_PACKAGE_DIR),
# makes the Debian package of it with CPack and prints the package's path.
# Install it with `sudo apt-get install ./build-package/velmo-player_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMO_PACKAGE_DIR:-build-package}

scripts/install-deps.sh
VELMO_BUILD_DIR=$build_dir VELMO_BUILD_TYPE=Release scripts/build.sh velmo-player >&2
output=$(cd "$build_dir" && cpack --config CPackConfig.cmake)
echo "$output" >&2
# "CPack: - package: <path> generated."
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$output"
