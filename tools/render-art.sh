#!/bin/sh
# Renders every screen image (app/art/*.bin) to a PNG in <build-dir>/art-png/
# with Debian's ansilove, installing it first when run as root.
#
#   tools/render-art.sh <build-dir>
set -e
if [ $# -ne 1 ]; then
    echo "usage: $0 <build-dir>" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
art="$here/../app/art"
out="$1/art-png"

if ! command -v ansilove >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        echo "installing: ansilove"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends ansilove >/dev/null
    else
        echo "ansilove is missing; install it with: sudo apt-get install ansilove" >&2
        exit 1
    fi
fi

mkdir -p "$out"
for bin in "$art"/*.bin; do
    name=$(basename "$bin" .bin)
    ansilove -q -c 80 -t bin -o "$out/$name.png" "$bin" >/dev/null
    echo "$out/$name.png"
done
