#!/usr/bin/env bash
# Runs a Windows program of the cross build on this machine through Wine.
# WINEPREFIX: the Wine prefix to use (`make test-windows` gives each run a fresh one in the build
# folder); by default one under ~/.cache/larkspiral. Wine's own messages stay quiet.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/larkspiral/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompt, and no menu entries of a Wine prefix in the Linux desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# Debian installs wine64 under /usr/lib/wine; its `wine` launcher starts it for 64-bit programs.
exec wine "$@"
