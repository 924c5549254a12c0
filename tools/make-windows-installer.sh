#!/bin/bash
# Packs the cross-built larkspiral.exe into the NSIS setup program (per-user install).
# Usage: tools/make-windows-installer.sh [build-windows]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
version=$(sed -n 's/^project(larkspiral VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
program="$build/larkspiral.exe"
[ -f "$program" ] || { echo "no $program: run make windows first" >&2; exit 1; }
icon="$build/larkspiral.ico"
[ -f "$icon" ] || { echo "no $icon: run make windows first" >&2; exit 1; }
out="$build/Larkspiral-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DPROGRAM="$(realpath "$program")" -DICON="$(realpath "$icon")" -DOUTFILE="$(realpath "$build")/Larkspiral-$version-setup.exe" \
  "$here/installer/windows/larkspiral.nsi"
echo "$out"
