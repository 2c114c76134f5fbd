#!/bin/sh
# Configures the build directory. The generator is chosen here, when the
# build runs (after the tools are installed), not when make reads the
# Makefile: an existing build directory keeps the one it was made with,
# a new one gets Ninja when it is installed, else Makefiles.
#
#   tools/configure.sh <build-dir> <ON|OFF: sanitizers> [ON|OFF: warnings as errors]
set -e
build=$1
sanitize=${2:-OFF}
werror=${3:-OFF}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DZORV_SANITIZE="$sanitize" -DZORV_WERROR="$werror" >/dev/null
elif command -v ninja >/dev/null 2>&1; then
    cmake -S "$here" -B "$build" -G Ninja -DZORV_SANITIZE="$sanitize" -DZORV_WERROR="$werror" >/dev/null
else
    cmake -S "$here" -B "$build" -G "Unix Makefiles" -DZORV_SANITIZE="$sanitize" -DZORV_WERROR="$werror" >/dev/null
fi
