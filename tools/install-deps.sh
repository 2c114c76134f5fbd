#!/bin/sh
# Installs the Debian packages that the build and the tests need, when run as
# root; otherwise says which are missing.
set -e
packages="g++ clang cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libpng-dev"
# The VGA display's font (console-data's default8x16) read through zlib; the
# window machine (SDL2) and, for its tests, an X server and synthetic input.
packages="$packages console-data zlib1g-dev libsdl2-dev xvfb xdotool"
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
    echo "missing Debian packages:$missing"
    echo "install them with: sudo apt-get install$missing"
    exit 1
fi
