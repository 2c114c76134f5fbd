#!/bin/sh
# The program (app/ and mouse/) reaches the machine only through the platform
# interfaces: no host header may appear in it.
cd "$(dirname "$0")/.."
allowed='^(cerrno|initializer_list|cstdint|cstdio|cstdlib|cstring|cstddef|cstdarg|climits|atomic|array|algorithm|iterator|type_traits|utility|limits|string|string_view|new)$'
status=0
# app/art/embed_art.cpp is a build tool that runs on the host, not part of the program.
for f in $(find app mouse \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) ! -name embed_art.cpp); do
    grep -o '#include <[^>]*>' "$f" | sed 's/#include <\(.*\)>/\1/' | while read -r h; do
        if ! echo "$h" | grep -Eq "$allowed"; then
            echo "$f includes <$h>"
            echo x >> /tmp/zorv-header-check.$$
        fi
    done
done
if [ -f /tmp/zorv-header-check.$$ ]; then
    rm -f /tmp/zorv-header-check.$$
    status=1
fi
exit $status
