#!/usr/bin/env bash
# The Debian package CPack makes from this build tree holds exactly the player
# and its desktop files, unchanged, under /usr; its control fields name the
# section and every library the player needs, those it loads with dlopen too,
# and lintian finds nothing to warn of.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build_dir=$1
source_dir=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$work/velmo-player_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $(basename "$deb") among:"; ls "$work"; exit 1; }
dpkg -x "$deb" "$work/root"
root=$work/root

# Nothing more: the stand-in, the tests and the benchmarks stay out.
expected_files="usr/bin/velmo-player
usr/share/applications/io.github.velmo.Velmo.desktop
usr/share/doc/velmo-player/changelog.gz
usr/share/doc/velmo-player/copyright
usr/share/icons/hicolor/128x128/apps/io.github.velmo.Velmo.png
usr/share/icons/hicolor/48x48/apps/io.github.velmo.Velmo.png
usr/share/icons/hicolor/scalable/apps/io.github.velmo.Velmo.svg
usr/share/man/man1/velmo-player.1.gz
usr/share/metainfo/io.github.velmo.Velmo.metainfo.xml"
files=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
diff <(echo "$expected_files") <(echo "$files") >"$work/files.diff" ||
  fail "files in the package (< expected, > packaged):$(printf '\n%s' "$(cat "$work/files.diff")")"

for data in applications/io.github.velmo.Velmo.desktop metainfo/io.github.velmo.Velmo.metainfo.xml \
  icons/hicolor/scalable/apps/io.github.velmo.Velmo.svg icons/hicolor/48x48/apps/io.github.velmo.Velmo.png \
  icons/hicolor/128x128/apps/io.github.velmo.Velmo.png; do
  cmp -s "$source_dir/share/$data" "$root/usr/share/$data" || fail "usr/share/$data differs from share/$data"
done
cmp -s "$source_dir/LICENSE" "$root/usr/share/doc/velmo-player/copyright" || fail "copyright is not LICENSE"
for gzipped in man/man1/velmo-player.1:share/man/man1/velmo-player.1 doc/velmo-player/changelog:share/doc/changelog; do
  zcat "$root/usr/share/${gzipped%%:*}.gz" | cmp -s "$source_dir/${gzipped#*:}" - ||
    fail "usr/share/${gzipped%%:*}.gz is not ${gzipped#*:}"
done

player=$root/usr/bin/velmo-player
[ "$(stat -c %a "$player" 2>/dev/null)" = 755 ] || fail "usr/bin/velmo-player is not mode 755"
case $(file -b "$player") in
  ELF*", stripped"*) ;;
  *) fail "usr/bin/velmo-player is not a stripped ELF program: $(file -b "$player")" ;;
esac

# The metainfo's newest release is this version.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/io.github.velmo.Velmo.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || fail "the metainfo's newest release is '$release', the package's version $version"
# The metainfo as installed: valid, and its launcher is in the package.
appstreamcli validate-tree --no-net --strict "$root" >"$work/tree.log" 2>&1 ||
  fail "appstreamcli validate-tree:$(printf '\n%s' "$(cat "$work/tree.log")")"

dpkg -I "$deb" control >"$work/control"
field() { sed -n "s/^$1: //p" "$work/control"; }
while IFS='|' read -r name value; do
  [ "$(field "$name")" = "$value" ] || fail "$name: '$(field "$name")', expected '$value'"
done <<EOT
Package|velmo-player
Version|$version
Architecture|$(dpkg --print-architecture)
Section|sound
Maintainer|Velmo developers <velmo@example.org>
Recommends|libglib2.0-bin, fonts-wqy-microhei, qt6-wayland
EOT
# Loaded with dlopen (libcurl, SDL_mixer and its MP3 decoder), and one found
# by dpkg-shlibdeps in the linked libraries.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libcurl4 libsdl2-mixer-2.0-0 libmpg123-0 libqt6widgets6; do
  grep -qx "$package" <<<"$depends" || fail "Depends does not name $package: $(field Depends)"
done

# No error and no warning; notes (I:) and pedantic remarks are allowed.
lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian:$(printf '\n%s' "$(cat "$work/lintian.log")")"

if [ "$failures" -ne 0 ]; then
  echo "control file:"
  cat "$work/control"
  exit 1
fi
echo "$(basename "$deb"): $(echo "$files" | wc -l) files, Depends: $(field Depends)"
