#!/bin/bash
# Wraps PNG images (32-bit, square) into one .ico file, each image stored as PNG.
# Usage: png-to-ico.sh out.ico image.png...
set -euo pipefail
out=$1
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
png_size() {  # the width from the PNG header (bytes 16..19, big-endian)
  od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}'
}
{
  le16 0; le16 1; le16 $#
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    size=$(png_size "$png")
    bytes=$(stat -c %s "$png")
    dim=$((size >= 256 ? 0 : size))
    printf "\\x$(printf %02x $dim)\\x$(printf %02x $dim)\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  cat "$@"
} > "$out.part"
mv "$out.part" "$out"
