#!/bin/sh
# Runs the cursor demonstration on the headless machine from a script and
# writes PNGs of mode 10h: each software cursor over the picture at a byte-
# aligned and an unaligned position and clipped at a corner, then the counts
# after a held button and a double click.
# usage: tools/render-demo.sh <build-dir>   (make demo-png)
set -e
build=${1:-build}
out="$build/pictures"
mkdir -p "$out"
script="$out/demo-script.txt"
cat >"$script" <<'SCRIPT'
# The cross-hair (hot spot 7, 7): left edge at x - 7.
wait 1000
mouse 327 182
wait 1000
mouse 331 182
wait 1000
mouse 2 3
wait 1000
# Tab: the banner (hot spot 19, 4).
key 9
mouse 339 182
wait 1000
mouse 342 182
wait 1000
mouse 636 347
wait 1000
# Hold the left button for repeats, then a double click.
mouse 420 250
press left
wait 1500
release left
wait 600
press left
wait 60
release left
wait 60
press left
wait 60
release left
wait 1000
key 27
SCRIPT
snapshots="1900:$out/demo-cross-aligned.png,2900:$out/demo-cross-unaligned.png"
snapshots="$snapshots,3900:$out/demo-cross-corner.png,4900:$out/demo-banner-aligned.png"
snapshots="$snapshots,5900:$out/demo-banner-unaligned.png,6900:$out/demo-banner-corner.png"
snapshots="$snapshots,10000:$out/demo-counts.png"
ZORVAPP_SCRIPT="$script" ZORV_DEMO_SNAPSHOTS="$snapshots" "$build/examples/cursor_demo_headless"
ls "$out"/demo-*.png
