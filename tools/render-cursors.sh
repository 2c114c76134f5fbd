#!/bin/sh
# Renders the catalogue's graphics and software cursors to one PNG.
# usage: tools/render-cursors.sh <build-dir>   (make cursor-png)
set -e
build=${1:-build}
mkdir -p "$build/pictures"
"$build/tools/render_cursors" "$build/pictures/cursors.png"
echo "$build/pictures/cursors.png"
