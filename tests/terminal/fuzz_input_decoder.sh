#!/bin/sh
# Builds the input decoder's fuzzer with clang++ (libFuzzer) and runs it for
# five seconds. Exit status 77 (skipped) when there is no clang++.
# Usage: fuzz_input_decoder.sh SOURCE_DIR WORK_DIR
set -e
src=$1
work=$2
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: the input decoder fuzzer is skipped"
    exit 77
fi
mkdir -p "$work/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" \
    "$src/tests/terminal/input_decoder_fuzzer.cpp" \
    "$src/platform/terminal/input_decoder.cpp" \
    "$src/platform/terminal/input_decoder_events.cpp" \
    "$src/platform/terminal/control_sequence.cpp" \
    "$src/platform/terminal/terminal_keys.cpp" \
    "$src/platform/terminal/mouse_reports.cpp" \
    "$src/platform/pc/keyboard_layout.cpp" \
    "$src/platform/terminal/cp437.cpp" \
    -o "$work/input_decoder_fuzzer"
"$work/input_decoder_fuzzer" -max_total_time=5 -max_len=512 -rss_limit_mb=1024 \
    -artifact_prefix="$work/" "$work/corpus"
