#!/usr/bin/env bash
# The real program on the throw-away display: start-up failure, close, the minimized start with
# and without a tray host, and the tray host's left click and menu.
set -uo pipefail
program=$1 xwindow=$2 trayhost=$3 out=$4
mkdir -p "$out"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
fail() { echo "FAIL: $*"; exit 1; }

wait_state() {  # <state> <seconds>
  for _ in $(seq 1 $(($2 * 10))); do
    [ "$("$xwindow" state Larkspiral)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_exit() {  # <pid> <what>: waits up to 30 s, then checks the exit code is 0
  for _ in $(seq 1 300); do kill -0 $1 2>/dev/null || break; sleep 0.1; done
  kill -0 $1 2>/dev/null && { kill $1; fail "$2 did not end the program"; }
  wait $1; local code=$?
  [ $code = 0 ] || fail "$2 exited $code"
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
wait_exit $pid close

# 3. --minimized with no tray host: nothing could bring a hidden window back, so it is mapped
#    minimised instead.
"$program" --minimized 2>"$out/minimized-alone.err" & pid=$!
wait_state viewable 60 || fail "the minimized window without a tray host never appeared"
hint=$("$xwindow" hint Larkspiral)
kill $pid; wait $pid
[ "$hint" = iconic ] || fail "the minimized window without a tray host asks for $hint"

# 4. --minimized with a tray host: the window stays hidden until the host's left click.
: >"$out/items"; rm -f "$out/items.owned"
"$trayhost" serve "$out/items" & pids+=($!)
for _ in $(seq 1 300); do [ -e "$out/items.owned" ] && break; sleep 0.1; done
"$program" --minimized 2>"$out/minimized.err" & pid=$!
for _ in $(seq 1 600); do [ -s "$out/items" ] && break; sleep 0.1; done
bus=$(cut -d' ' -f1 "$out/items" | head -1)
[ -n "$bus" ] || fail "the tray icon never registered"
sleep 3
[ "$("$xwindow" state Larkspiral)" = unmapped ] || fail "the minimized window is mapped"
# The default window icon is the tray's picture: 64 x 64, four bytes a pixel.
icon=$("$trayhost" icon "$bus") || fail "the icon has no pixmap"
[ "$icon" = "64x64 16384" ] || fail "the tray icon's pixmaps: $icon"
"$trayhost" activate "$bus" || fail "the icon did not answer Activate"
wait_state viewable 10 || fail "a left click did not show the window"
"$trayhost" menu "$bus" >"$out/menu" || fail "no menu"
[ "$(wc -l <"$out/menu")" = 2 ] || fail "the menu has: $(cat "$out/menu")"
"$trayhost" click "$bus" 2 || fail "the quit item did not answer"
wait_exit $pid "the quit item"
echo "program checks passed"
