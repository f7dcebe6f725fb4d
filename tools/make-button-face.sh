#!/usr/bin/env bash
# Draws the push-button face (one 100 x 20 image: a pale blue-grey gradient with rounded
# corners and a grey outline) into app/res/button-face.ico. The picture is the project's own;
# run this again after changing it and commit the .ico file it writes.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/app/res
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 100x20 gradient:'#fbfcfe'-'#c5cfe3' -alpha set \
  \( -size 100x20 xc:black -fill white -draw 'roundrectangle 0,0 99,19 5,5' \) \
  -alpha off -compose copy_opacity -composite \
  -fill none -stroke '#8c96a8' -draw 'roundrectangle 0,0 99,19 5,5' "$tmp/face.png"
convert "$tmp/face.png" "$out/button-face.ico"
