#!/bin/bash
# Packs the cross-built larkspiral.exe into the NSIS setup program (per-user install), with the
# build's version (the one in the program's version block) and the program's icon.
# Usage: tools/make-windows-installer.sh [build-windows]   Prints the setup program's path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
version=$(sed -n 's/^LARK_VERSION:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no version in $build/CMakeCache.txt: run make windows first" >&2; exit 1; }
program="$build/larkspiral.exe"
[ -f "$program" ] || { echo "no $program: run make windows first" >&2; exit 1; }
icon="$build/larkspiral.ico"
[ -f "$icon" ] || { echo "no $icon: run make windows first" >&2; exit 1; }
out="$(realpath "$build")/Larkspiral-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DPROGRAM="$(realpath "$program")" -DICON="$(realpath "$icon")" \
  -DOUTFILE="$out" "$here/installer/windows/larkspiral.nsi" >&2
echo "$out"
