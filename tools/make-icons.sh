#!/bin/bash
# Renders the application icon at every size the program, its installers and the desktop use, from
# the one scalable source picture: OUTDIR/larkspiral-<n>.png, 32-bit RGBA, n x n.
# Usage: make-icons.sh SOURCE.svg OUTDIR
set -euo pipefail
source=${1:-} out=${2:-}
[ -f "$source" ] && [ -n "$out" ] || { echo "usage: $0 SOURCE.svg OUTDIR" >&2; exit 2; }
command -v rsvg-convert >/dev/null || { echo "make-icons: rsvg-convert is missing (tools/install-deps.sh installs librsvg2-bin)" >&2; exit 2; }
sizes="16 24 32 48 64 256"
mkdir -p "$out"
for n in $sizes; do
  png=$out/larkspiral-$n.png
  rsvg-convert --format png --width "$n" --height "$n" --output "$png.part" "$source"
  # Width and height from the PNG header; an image that is not n x n is never installed.
  got=$(od -An -tu1 -j16 -N8 "$png.part" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}')
  [ "$got" = "${n}x${n}" ] || { rm -f "$png.part"; echo "make-icons: $png came out $got" >&2; exit 1; }
  mv -f "$png.part" "$png"
done
