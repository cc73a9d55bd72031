#!/bin/sh
# Renders a real module with vzrender and checks the WAVE file: exit 77 (skip) without pingus-data.
vzrender="$1"
f=/usr/share/games/pingus/data/music/success_1.it
[ -f "$f" ] || exit 77
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
out=$("$vzrender" "$f" "$d/out.wav" --rate 22050 --stereo) || exit 1
echo "$out"
echo "$out" | grep -q ': 6\.[34][0-9]* s, 128 rows$' || exit 1
[ "$(head -c 4 "$d/out.wav")" = RIFF ] || exit 1
# 6.4 s of 16-bit stereo at 22050 Hz after a 44-byte header.
size=$(stat -c %s "$d/out.wav")
[ "$size" -gt 560000 ] && [ "$size" -lt 570000 ] || { echo "size $size"; exit 1; }
