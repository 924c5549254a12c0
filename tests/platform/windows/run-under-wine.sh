#!/bin/bash
# Runs a Windows program under Wine with a virtual display, in a Wine prefix of its own that is
# removed afterwards: a shared prefix's desktop process may have started without a display, and
# then no window or notification-area icon can be made in it.
# Usage: run-under-wine.sh program.exe [arguments...]
set -euo pipefail
prefix=$(mktemp -d /tmp/lark-wine-XXXXXX)
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# No Mono or Gecko prompt, and no menu entries of the throw-away prefix in the Linux desktop.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
xvfb-run -a -s "-screen 0 1600x1000x24" wine "$@"
