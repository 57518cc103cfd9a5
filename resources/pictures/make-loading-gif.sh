#!/bin/sh
# Makes loading.gif, the download spinner: eight dots on a ring, shaded from deep teal to pale,
# turning a step each frame. Drawn at 4x and scaled down; GIF transparency is on or off, so the
# scaled edge is cut at half coverage.
#   make-loading-gif.sh CONVERT OUTPUT.gif
set -eu
convert=$1
out=$2
set -- -size 128x128 xc:none
k=0
for shade in "#0091AD" "#1FA6C2" "#3BBBD6" "#4BD1EB" "#7FDDEF" "#A6E8F4" "#C9F1F8" "#E6F8FC"; do
    circle=$(awk -v k="$k" 'BEGIN { a = -k * 3.14159265 / 4; x = 64 + 44 * sin(a); y = 64 - 44 * cos(a)
                                    printf "circle %.1f,%.1f %.1f,%.1f", x, y, x + 11, y }')
    set -- "$@" -fill "$shade" -draw "$circle"
    k=$((k + 1))
done
for step in 1 2 3 4 5 6 7; do
    set -- "$@" "(" -clone 0 -distort SRT $((step * 45)) ")"
done
"$convert" "$@" -resize 32x32 -channel A -threshold 50% +channel \
    -set delay 10 -set dispose Background -loop 0 "$out"
