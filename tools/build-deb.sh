#!/bin/sh
# Builds the Debian packages (debian/, dpkg-buildpackage) from a copy of the
# working tree, so that dpkg-buildpackage's output, which goes to the parent
# of the tree it builds, lands in <out> and nowhere else; then lintian.
#
#   tools/build-deb.sh <out-dir>     default build/deb
#
# <out> gets zorvapp_*.deb, zorvapp-window_*.deb, zorvapp-door_*.deb (and
# the build's .changes and .buildinfo) and lintian.txt.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
source="$out/source/zorvapp"

rm -rf "$out/source" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$source"
# The tree as it stands, without its build directories and history.
(cd "$here" && tar --exclude=./.git --exclude='./build*' --exclude=./obj-\* -cf - .) |
    (cd "$source" && tar -xf -)

(cd "$source" && dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log"; echo "dpkg-buildpackage failed: $out/build.log" >&2; exit 1; }
mv "$out"/source/*.deb "$out"/source/*.changes "$out"/source/*.buildinfo "$out"/
rm -rf "$out/source"

# lintian's findings, each explained in debian/*.lintian-overrides or the
# report; its status is not the build's.
lintian --info --display-info --pedantic "$out"/*.changes 2>&1 |
    grep -v '^running with root privileges' >"$out/lintian.txt" || true
ls -1 "$out"/*.deb
"$here/tools/check-deb-contents.sh" "$out"
if [ -s "$out/lintian.txt" ]; then
    echo "lintian ($out/lintian.txt):"
    cat "$out/lintian.txt"
else
    echo "lintian: nothing to say"
fi
