#!/bin/sh
# Builds the web machine's page into <build>/web with Debian's emscripten:
# index.html, zorvapp.js and zorvapp.wasm, a static site that fetches nothing
# from elsewhere. The screen art and the font are embedded by the tools of
# the host build in <build-dir> (make web builds them first).
# Usage: tools/build-web.sh [build-dir]   (default: build)
set -e
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/.."
if ! command -v emcmake >/dev/null 2>&1; then
    echo "emscripten is not installed (Debian package emscripten; make test installs it as root)" >&2
    exit 77
fi
# emcc's JavaScript optimizer takes acorn from Debian's node-acorn.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
for tool in app/art/embed_art platform/embed_font; do
    if [ ! -x "$build/$tool" ]; then
        echo "$build/$tool is not built (cmake --build $build --target embed_art embed_font)" >&2
        exit 1
    fi
done
emcmake cmake -S . -B "$build/emscripten" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DZORV_EMBED_ART="$build/app/art/embed_art" -DZORV_EMBED_FONT="$build/platform/embed_font" \
    -DZORV_WEB_SITE="$build/web" >/dev/null
cmake --build "$build/emscripten"
