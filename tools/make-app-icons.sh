#!/usr/bin/env bash
# Draws the main window's icons with ImageMagick into app/res/. The pictures are the project's
# own; run this again after changing one and commit the .ico files it writes.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/app/res
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A rounded tile in the caption red with a white bin-and-arrow mark: the tool's own window icon.
tile() { # size file
  local s=$1 r=$(( $1 / 6 )) m=$(( $1 / 16 ))
  convert -size "${s}x${s}" xc:none -fill '#cc0000' \
    -draw "roundrectangle $m,$m $((s-1-m)),$((s-1-m)) $r,$r" \
    -fill white -draw "rectangle $((s*30/100)),$((s*36/100)) $((s*70/100)),$((s*80/100))" \
    -fill '#cc0000' -draw "rectangle $((s*38/100)),$((s*44/100)) $((s*42/100)),$((s*72/100))" \
    -draw "rectangle $((s*48/100)),$((s*44/100)) $((s*52/100)),$((s*72/100))" \
    -draw "rectangle $((s*58/100)),$((s*44/100)) $((s*62/100)),$((s*72/100))" \
    -fill white -draw "rectangle $((s*24/100)),$((s*26/100)) $((s*76/100)),$((s*32/100))" \
    -draw "rectangle $((s*42/100)),$((s*20/100)) $((s*58/100)),$((s*26/100))" "$2"
}
for s in 16 32 48; do tile $s "$tmp/w$s.png"; done
convert "$tmp/w16.png" "$tmp/w32.png" "$tmp/w48.png" "$out/window.ico"

# The initial picture of the product icon control: a plain grey box.
for s in 16 32; do
  convert -size "${s}x${s}" xc:none -fill '#b0b0b0' -stroke '#787878' \
    -draw "rectangle 1,1 $((s-2)),$((s-2))" "$tmp/p$s.png"
done
convert "$tmp/p16.png" "$tmp/p32.png" "$out/placeholder.ico"

# Status rows: a green disc with a check mark, a red disc with a cross.
convert -size 32x32 xc:none -fill '#2e9a3c' -draw 'circle 16,16 16,2' \
  -stroke white -strokewidth 4 -fill none -draw 'polyline 9,17 14,22 23,11' "$out/ok.ico"
convert -size 32x32 xc:none -fill '#cc0000' -draw 'circle 16,16 16,2' \
  -stroke white -strokewidth 4 -draw 'line 10,10 22,22' -draw 'line 22,10 10,22' "$out/failed.ico"

# The product: a dark red disc with a white "C".
convert -size 32x32 xc:none -fill '#990000' -draw 'circle 16,16 16,1' \
  -fill white -font DejaVu-Sans-Bold -pointsize 22 -gravity center -annotate +0+0 C "$out/product.ico"
