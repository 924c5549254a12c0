#!/usr/bin/env bash
# The real program on the throw-away display: start-up failure, close, and the minimized start.
set -uo pipefail
program=$1 xwindow=$2 out=$3
mkdir -p "$out"
fail() { echo "FAIL: $*"; exit 1; }

wait_state() {  # <state> <seconds>
  for _ in $(seq 1 $(($2 * 10))); do
    [ "$("$xwindow" state Larkspiral)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# 1. No display: the start-up failure's line and exit code 101.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1 >/dev/null); code=$?
[ $code = 101 ] || fail "no display exited $code"
grep -qx "error while running Larkspiral: cannot open the display" <<<"$err" || fail "no display said: $err"

# 2. A close request while close-to-tray is off ends the program with 0.
"$program" 2>"$out/close.err" & pid=$!
wait_state viewable 60 || fail "window never appeared"
sleep 2
"$xwindow" close Larkspiral || fail "no window to close"
for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "close did not end the program"; }
wait $pid; code=$?
[ $code = 0 ] || fail "close exited $code"

# 3. --minimized: the window is created but never shown.
"$program" --minimized 2>"$out/minimized.err" & pid=$!
sleep 5
state=$("$xwindow" state Larkspiral)
kill -0 $pid 2>/dev/null || fail "minimized start ended"
kill $pid; wait $pid
[ "$state" != viewable ] || fail "the minimized window is mapped"
echo "program checks passed"
