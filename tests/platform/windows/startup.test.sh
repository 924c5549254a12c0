#!/bin/bash
# The Windows program where no WebView2 Runtime is installed (a fresh Wine prefix): it ends at
# start-up with exit code 101 and the failure line naming the missing runtime; with its error
# output captured it shows no message box, so nothing waits for a click.
# Usage: startup.test.sh larkspiral.exe
set -uo pipefail
here=$(dirname "$0")
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$here/run-under-wine.sh" "$1" 2>"$err"
code=$?
cat "$err" >&2
[ "$code" = 101 ] || { echo "exit code $code, expected 101" >&2; exit 1; }
grep -q "^error while running Larkspiral: the Microsoft Edge WebView2 Runtime is missing" "$err" ||
  { echo "no start-up failure line" >&2; exit 1; }
echo "ended at start-up with 101 and the failure line"
