#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree and its metadata, then builds
# the Debian package, unpacks it into a scratch root and runs the installed program.
set -euo pipefail
build=$1
work=$2
source=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "install: $*"; exit 1; }

cmake --install "$build" --prefix "$work/usr" >/dev/null
libdir=$(cd "$work/usr" && ls -d lib*/kivedit lib/*/kivedit 2>/dev/null | head -n1)
[ -n "$libdir" ] || fail "no program folder under lib"
expected=(
  "bin/kivedit"
  "$libdir/kivedit"
  "$libdir/KivEdit.Hlp"
  "share/applications/kivedit.desktop"
  "share/metainfo/kivedit.metainfo.xml"
)
[ -e "$source/resources/pictures/KivEdit.png" ] && expected+=("share/icons/hicolor/32x32/apps/kivedit.png")
[ -e "$build/kivedit-store" ] && expected+=("bin/kivedit-store" "$libdir/kivedit-store")
for f in "${expected[@]}"; do
  [ -e "$work/usr/$f" ] || fail "missing $f"
done
[ -L "$work/usr/bin/kivedit" ] || fail "bin/kivedit is not a link to the program folder"

desktop-file-validate "$work/usr/share/applications/kivedit.desktop"
appstreamcli validate --no-net --pedantic "$work/usr/share/metainfo/kivedit.metainfo.xml" >/dev/null

(cd "$build" && cpack -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb | head -n1)
[ -n "$deb" ] || fail "no .deb built"
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt Widgets"
dpkg -x "$deb" "$work/root"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/kivedit" --version)
[[ "$version" == "Editor 8859-2 (kivedit) "* ]] || fail "installed --version printed: $version"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/kivedit" --help | grep -q "Usage: kivedit" || fail "--help"
echo "install: 1 passed, 0 failed"
