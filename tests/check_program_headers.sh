#!/bin/sh
# The program (app/ and mouse/) reaches the machine only through the platform
# interfaces: no host header, and of platform/ only the program-facing headers
# (never the machine behind them in platform/pc/, nor a back end). The
# interfaces' own folder holds nothing else: their implementations stand in
# platform/pc/ (the emulated PC) and platform/dos/ (a real one). Every
# project include anywhere in the tree is written one way: in quotes, from the
# repository's root.
cd "$(dirname "$0")/.."
allowed_system='^(cerrno|initializer_list|cstdint|cstdio|cstdlib|cstring|cstddef|cstdarg|climits|atomic|array|algorithm|iterator|type_traits|utility|limits|string|string_view|new)$'
allowed_project='^(app/.*|mouse/.*|platform/(console|ports|video|bios|mouse_driver|keys|file)\.h)$'
status=0
# app/art/embed_art.cpp is a build tool that runs on the host, not part of the program.
files=$(find app mouse \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) ! -name embed_art.cpp)
for f in $files; do
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$f"); do
        if ! echo "$h" | grep -Eq "$allowed_system"; then
            echo "$f includes <$h>"
            status=1
        fi
    done
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f"); do
        if [ ! -f "$h" ]; then
            echo "$f includes \"$h\", not a path from the repository's root"
            status=1
        elif ! echo "$h" | grep -Eq "$allowed_project"; then
            echo "$f includes \"$h\", which is not a program-facing header"
            status=1
        fi
    done
done
# The whole tree: a quoted include names a file from the root, and no project
# header is included in angle brackets.
project_dirs='^(app|mouse|platform|tests|bench|examples|tools)/'
for f in $(find app mouse platform tests bench examples tools \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \)); do
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f"); do
        if [ ! -f "$h" ]; then
            echo "$f includes \"$h\", not a path from the repository's root"
            status=1
        fi
    done
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$f"); do
        if echo "$h" | grep -Eq "$project_dirs"; then
            echo "$f includes <$h>, a project header: write it in quotes"
            status=1
        fi
    done
done
# The interfaces' folder: headers, and its build file and README.
for f in $(find platform -maxdepth 1 -type f); do
    case "$f" in
    *.h | platform/CMakeLists.txt | platform/README.md) ;;
    *)
        echo "$f is not an interface: implementations belong in platform/pc/ or platform/dos/"
        status=1
        ;;
    esac
done
exit $status
