#!/bin/bash
# Runs a Windows program under Wine with a virtual display, in the run's Wine prefix ($WINEPREFIX,
# made afresh by `make test-windows`) or else in a prefix of its own that is removed afterwards.
# Usage: run-under-wine.sh program.exe [arguments...]
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
  prefix=$(mktemp -d /tmp/lark-wine-XXXXXX)
  cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
  }
  trap cleanup EXIT
  export WINEPREFIX=$prefix
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
xvfb-run -a -s "-screen 0 1600x1000x24" wine "$@"
