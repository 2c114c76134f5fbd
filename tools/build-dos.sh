#!/bin/sh
# Builds the program for DOS: <build>/dos/ZORVAPP.COM, from the same app/
# and mouse/ sources as every other build, over platform/dos, with clang's
# 16-bit real-mode output and binutils' ld. Needs clang and binutils
# (Debian's clang and binutils packages) and a host C++ compiler for the
# art embedder.
# Usage: tools/build-dos.sh [build-dir]   (default: build)
set -e
mkdir -p "${1:-build}/dos/obj"
out=$(cd "${1:-build}/dos" && pwd)
obj="$out/obj"
cd "$(dirname "$0")/.."

for tool in clang clang++ ld objcopy c++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed (Debian packages clang, binutils, g++)" >&2
        exit 1
    fi
done

# The screen art, embedded the way the host build does it.
c++ -std=c++20 -O1 -I. app/art/embed_art.cpp -o "$out/embed_art"
(cd app/art && "$out/embed_art" "$obj/screen_art.cpp" .)

# 386 real mode, one segment: no exceptions, RTTI, PIC or hosted library.
flags="-std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
-fno-threadsafe-statics -fno-pic -fno-pie -fno-asynchronous-unwind-tables
-fno-stack-protector -nostdlibinc -nostdinc++ -isystem platform/dos/std -I.
-Os -fomit-frame-pointer -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
-Woverloaded-virtual -Wpedantic -Wimplicit-fallthrough"

sources="$(ls app/*.cpp app/art/art.cpp mouse/*.cpp platform/dos/*.cpp) $obj/screen_art.cpp"
objects=""
for src in $sources; do
    o="$obj/$(echo "$src" | tr '/' '_' | sed 's/\.cpp$/.o/')"
    extra=""
    # The cursor catalogue checks its art with throw, at compile time only.
    [ "$src" = mouse/mouse_objects.cpp ] && extra="-fexceptions"
    # shellcheck disable=SC2086
    clang++ $flags $extra -c "$src" -o "$o"
    objects="$objects $o"
done
clang -m16 -march=i386 -c platform/dos/entry.S -o "$obj/entry.o"

# shellcheck disable=SC2086
ld -m elf_i386 -nostdlib --no-warn-rwx-segments -T platform/dos/com.ld -Map "$out/ZORVAPP.map" -o "$out/zorvapp.elf" \
    "$obj/entry.o" $objects
objcopy -O binary "$out/zorvapp.elf" "$out/ZORVAPP.COM"
echo "$out/ZORVAPP.COM: $(wc -c <"$out/ZORVAPP.COM") bytes"
