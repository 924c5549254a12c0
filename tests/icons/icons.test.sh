#!/usr/bin/env bash
# Renders the icon from its source picture as the build does and checks each size; the RGBA reader
# must give ImageMagick's pixels for every size, and refuse what it cannot read with a clear line.
set -uo pipefail
src=$1 python=$2 magick=$3 out=$4
rm -rf "$out"; mkdir -p "$out"
fail() { echo "FAIL: $*"; exit 1; }

"$src/tools/make-icons.sh" "$src/data/icons/larkspiral.svg" "$out" || fail "rendering failed"
for n in 16 24 32 48 64 256; do
  png=$out/larkspiral-$n.png
  # The header: width, height, 8 bits a channel, colour type 6 (RGBA).
  header=$(od -An -tu1 -j16 -N10 "$png" | tr -s ' ')
  [ "$header" = " 0 0 $((n / 256)) $((n % 256)) 0 0 $((n / 256)) $((n % 256)) 8 6" ] ||
    fail "$png has the header$header"
  "$python" "$src/tools/png-to-rgba.py" --raw "$png" "$out/$n.rgba" || fail "cannot read $png"
  "$magick" "$png" -depth 8 "rgba:$out/$n.expected" || fail "ImageMagick cannot read $png"
  cmp -s "$out/$n.rgba" "$out/$n.expected" || fail "the $n-pixel pixels differ from ImageMagick's"
done

# Not a PNG, and a PNG of a kind the reader does not take (16 bits a channel): an error, no file.
printf 'GIF89a' >"$out/not.png"
"$magick" -size 4x4 xc:red -depth 16 "PNG48:$out/deep.png" || fail "cannot make a 16-bit PNG"
for bad in not deep; do
  err=$("$python" "$src/tools/png-to-rgba.py" --raw "$out/$bad.png" "$out/$bad.rgba" 2>&1) &&
    fail "$bad.png was read"
  grep -q '^png-to-rgba: ' <<<"$err" || fail "$bad.png: no clear error: $err"
  [ -e "$out/$bad.rgba" ] && fail "$bad.png left a file"
done
echo "icons: six sizes rendered; RGBA as ImageMagick reads it"
