#!/bin/sh
# Builds the web machine's page into <build>/web with Debian's emscripten:
# index.html, zorvapp.js and zorvapp.wasm, a static site that fetches nothing
# from elsewhere. The screen art is embedded by the host build's embed_art.
# Usage: tools/build-web.sh [build-dir]   (default: build)
set -e
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v emcmake >/dev/null 2>&1; then
    echo "emscripten is not installed (Debian package emscripten; make test installs it as root)" >&2
    exit 77
fi
# emcc's JavaScript optimizer takes acorn from Debian's node-acorn.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G "$generator" >/dev/null
cmake --build "$build" --target embed_art embed_font
abs=$(cd "$build" && pwd)
emcmake cmake -S . -B "$build/emscripten" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DZORV_EMBED_ART="$abs/app/art/embed_art" -DZORV_EMBED_FONT="$abs/platform/embed_font" \
    -DZORV_WEB_SITE="$abs/web" >/dev/null
cmake --build "$build/emscripten"
