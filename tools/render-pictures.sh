#!/bin/sh
# Pictures of the program and of the cursor demonstration, as the VGA shows
# them, from scripted runs on the headless machine (the `picture` script
# command). Writes <build-dir>/pictures/*.png:
#   title.png, menu-click.png, artist-form.png, coder-form.png,
#   courier-form.png, closing.png; demo-soft-*.png (each software cursor
#   aligned, unaligned and clipped at the corner) and demo-graphics-*.png
#   (each graphics cursor over the picture, the banner also clipped at the
#   left edge).
# usage: tools/render-pictures.sh <build-dir>   (make pictures)
set -e
build=$(cd "${1:-build}" && pwd)
out="$build/pictures"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

headless() { # script-file [mouse]
    (cd "$work" && ZORVAPP_SCRIPT="$1" ZORVAPP_MOUSE="${2:-ps2}" "$build/zorvapp-headless" \
        >/dev/null) || [ $? -eq 130 ]
}

# The title once faded in; then the menu with the highlight moved to "coder"
# by a key and the left button held over "courier", the mouse's text cursor
# (the cell's colours inverted) on it.
cat >"$work/menu.txt" <<SCRIPT
wait 2500
picture $out/title.png
ext 80
cell 66 10
wait 100
press left
wait 50
picture $out/menu-click.png
wait 10
release left
wait 300
break
SCRIPT
headless "$work/menu.txt"

# Each form with its first answers in and the next one half typed, chosen
# with the keyboard menu (Down moves the highlight, Enter takes it).
form() { # role-name downs answers-script
    {
        echo "wait 3000"
        i=0
        while [ $i -lt "$2" ]; do echo "ext 80"; echo "wait 50"; i=$((i + 1)); done
        echo "key 13"
        echo "wait 300"
        printf '%s\n' "$3"
        echo "wait 150"
        echo "picture $out/$1-form.png"
        echo "break"
    } >"$work/$1.txt"
    headless "$work/$1.txt" none
}
form artist 0 "text plimb\\r
wait 100
text qz\\r
wait 100
text 5551234567\\r
wait 100
text the b"
form coder 1 "text hnd\\r
wait 100
text zx\\r
wait 100
text 55"
form courier 2 "text plimb\\r
wait 100
text qz\\r
wait 100
text 5551234567\\r
wait 100
text the board\\r
wait 100
text the other board\\r
wait 100
text plimb@zo"

# Quit from the menu: the scroll-away, then the closing screen in place.
cat >"$work/closing.txt" <<SCRIPT
wait 3000
ext 81
key 13
wait 6000
picture $out/closing.png
SCRIPT
headless "$work/closing.txt" none

# The cursor demonstration. Tab steps from the two software cursors to the
# twelve graphics cursors, in the catalogue's order.
{
    echo "wait 1000"
    for soft in cross banner; do
        # The cross-hair's hot spot is 7, 7 and the banner's 19, 4: these put
        # the left edge on a byte boundary, then 4 pixels on, then at the corner.
        if [ $soft = cross ]; then aligned=327; unaligned=331; else aligned=339; unaligned=343; fi
        echo "mouse $aligned 182"
        echo "wait 500"
        echo "picture $out/demo-soft-$soft-aligned.png"
        echo "mouse $unaligned 182"
        echo "wait 500"
        echo "picture $out/demo-soft-$soft-unaligned.png"
        echo "mouse 636 347"
        echo "wait 500"
        echo "picture $out/demo-soft-$soft-clipped.png"
        echo "key 9"
    done
    for shape in arrow check cross-hair diagonal-cross hand-left hand-up hourglass i-beam \
        face up-arrow target banner; do
        # Over the corner of the chequered panel and the rings.
        echo "mouse 204 178"
        echo "wait 500"
        echo "picture $out/demo-graphics-$shape.png"
        if [ $shape = banner ]; then
            # Its hot spot 19, 4 at the left edge: the image's left part is off the screen.
            echo "mouse 0 100"
            echo "wait 500"
            echo "picture $out/demo-graphics-banner-clipped.png"
        fi
        echo "key 9"
        echo "wait 100"
    done
} >"$work/demo.txt"
(cd "$work" && ZORVAPP_SCRIPT="$work/demo.txt" "$build/examples/cursor_demo_headless" >/dev/null) ||
    [ $? -eq 3 ]
ls "$out"/*.png
