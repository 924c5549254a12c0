#!/usr/bin/env bash
# Installs the program for the current user, or removes it again: the program file, its desktop
# entry (so it shows in the desktop's application menu) and its icon at the usual hicolor sizes.
# Usage: tools/install.sh install PREFIX PROGRAM | tools/install.sh uninstall PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
action=${1:-} prefix=${2:-} program=${3:-}
id=app.larkspiral.desktop
fail() { echo "install: $*" >&2; exit 2; }

case $action in install|uninstall) ;; *) fail "usage: $0 install PREFIX PROGRAM | $0 uninstall PREFIX" ;; esac
case $prefix in /*) ;; *) fail "PREFIX must be an absolute folder, got '$prefix'" ;; esac
# The path goes into a desktop entry's Exec line unescaped: keep to characters that need none.
if [[ $prefix =~ [^A-Za-z0-9._/+@\ -] ]]; then
  fail "PREFIX may hold only letters, digits, blanks and . _ / + @ -, got '$prefix'"
fi
prefix=${prefix%/}
bin=$prefix/bin/larkspiral
entry=$prefix/share/applications/$id.desktop
icons=$prefix/share/icons/hicolor
icon_sizes="16 24 32 48 64 256"
icon_files=("$icons/scalable/apps/$id.svg")
for n in $icon_sizes; do icon_files+=("$icons/${n}x${n}/apps/$id.png"); done
autostart=${XDG_CONFIG_HOME:-$HOME/.config}/autostart/$id.desktop

# Written beside the target and renamed over it, so a running copy keeps its own file.
put() { # put SOURCE TARGET MODE
  local tmp
  mkdir -p "$(dirname "$2")"
  tmp=$(mktemp "$(dirname "$2")/.$(basename "$2").XXXXXX")
  cat "$1" >"$tmp" && chmod "$3" "$tmp" && mv -f "$tmp" "$2" || { rm -f "$tmp"; return 1; }
}

if [ "$action" = uninstall ]; then
  # An autostart entry that starts this install would start nothing any more.
  if [ -f "$autostart" ] && grep -qF "Exec=$bin " "$autostart" 2>/dev/null; then rm -f "$autostart"; fi
  if [ -f "$autostart" ] && grep -qF "Exec=\"$bin\" " "$autostart" 2>/dev/null; then rm -f "$autostart"; fi
  rm -f "$bin" "$entry" "${icon_files[@]}"
  echo "removed $bin, $entry and its icons under $icons"
  exit 0
fi

[ -f "$program" ] && [ -x "$program" ] || fail "no program at '$program' (build it first)"
exec_path=$bin
[[ $bin == *" "* ]] && exec_path="\"$bin\""
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
desktop=$scratch/entry.desktop
# The icon by its name where the desktop looks for icons (the data folders); elsewhere by its path.
icon=$icons/256x256/apps/$id.png
data_dirs=":${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:"
case $data_dirs in *":$prefix/share:"* | *":$prefix/share/:"*) icon=$id ;; esac
"$here/tools/make-icons.sh" "$here/data/icons/larkspiral.svg" "$scratch/icons" ||
  fail "cannot render the icons"
cat >"$desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Larkspiral
Comment=Draft companion for League of Legends
Exec=$exec_path
Icon=$icon
Terminal=false
Categories=Game;Utility;
ENTRY
put "$program" "$bin" 755 || fail "cannot write $bin"
put "$here/data/icons/larkspiral.svg" "$icons/scalable/apps/$id.svg" 644 ||
  fail "cannot write the icons under $icons"
for n in $icon_sizes; do
  put "$scratch/icons/larkspiral-$n.png" "$icons/${n}x${n}/apps/$id.png" 644 ||
    fail "cannot write the icons under $icons"
done
put "$desktop" "$entry" 644 || fail "cannot write $entry"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$(dirname "$entry")" 2>/dev/null || true
echo "installed $bin with its menu entry $entry"
