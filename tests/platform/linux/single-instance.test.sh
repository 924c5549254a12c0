#!/usr/bin/env bash
# One program per session, through the real program on the throw-away display: later starts (plain,
# minimized, with odd arguments) end with 0 and only ever bring the running window to the front;
# one window and one tray icon stay; once the program ends, the next start is the session's one.
set -uo pipefail
program=$1 xwindow=$2 trayhost=$3 out=$4
mkdir -p "$out"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
fail() { echo "FAIL: $*"; for f in "$out"/*.err; do echo "--- $f"; tail -5 "$f"; done; exit 1; }

wait_for() {  # <tenths of a second> <command...>
  local n=$1; shift
  for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
state_is() { [ "$("$xwindow" state Larkspiral)" = "$1" ]; }
focused() { [ "$("$xwindow" focused Larkspiral)" = yes ]; }
# later <name> <arguments...>: a later start, which must end by itself with 0.
later() {
  local name=$1; shift
  "$program" "$@" 2>"$out/$name.err" & local pid=$!
  wait_for 400 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "$name did not end"; }
  wait $pid; local code=$?
  [ $code = 0 ] || fail "$name exited $code"
}
one_of_each() {
  [ "$("$xwindow" count Larkspiral)" = 1 ] || fail "$1: $("$xwindow" count Larkspiral) windows"
  [ "$(wc -l <"$out/items")" = 1 ] || fail "$1: tray icons: $(cat "$out/items")"
  kill -0 $first || fail "$1: the running program ended"
}

: >"$out/items"; rm -f "$out/items.owned"
"$trayhost" serve "$out/items" & pids+=($!)
for _ in $(seq 1 300); do [ -e "$out/items.owned" ] && break; sleep 0.1; done

# The first start, minimized: in the tray, its window hidden.
"$program" --minimized 2>"$out/first.err" & first=$!; pids+=($first)
wait_for 600 test -s "$out/items" || fail "the tray icon never registered"
bus=$(cut -d' ' -f1 "$out/items" | head -1)
sleep 2
state_is unmapped || fail "the minimized window is mapped"

# A minimized later start (the autostart at log-on) leaves the running one as it is.
later minimized-again --minimized
sleep 2
state_is unmapped || fail "a minimized later start showed the window"
one_of_each "after a minimized later start"

# A plain later start shows the hidden window and focuses it.
later shown
wait_for 100 state_is viewable || fail "a later start did not show the window"
wait_for 50 focused || fail "a later start did not focus the window"
one_of_each "after a later start"
import -window root "$out/shown.png"

# Focus elsewhere, then a later start with odd arguments: ignored, the window comes to the front.
"$xwindow" unfocus Larkspiral
wait_for 20 bash -c "[ \"\$('$xwindow' focused Larkspiral)\" = no ]" || fail "the focus did not move away"
later odd-arguments --bogus -x 'an odd argument' --minimized=yes --MINIMIZED
wait_for 50 focused || fail "a later start with odd arguments did not focus the window"
state_is viewable || fail "the window is no longer shown"
one_of_each "after a later start with odd arguments"

# The quit item ends the one program with 0 ...
"$trayhost" click "$bus" 2 || fail "the quit item did not answer"
wait_for 300 bash -c "! kill -0 $first 2>/dev/null" || fail "the quit item did not end the program"
wait $first; code=$?
[ $code = 0 ] || fail "the program exited $code"

# ... and the next start is the session's one again: its own window, closed with 0.
"$program" 2>"$out/next.err" & next=$!; pids+=($next)
wait_for 600 state_is viewable || fail "the start after the end did not show its window"
sleep 1
"$xwindow" close Larkspiral || fail "no window to close"
wait_for 300 bash -c "! kill -0 $next 2>/dev/null" || fail "closing did not end the program"
wait $next; code=$?
[ $code = 0 ] || fail "the program after the end exited $code"
echo "single-instance checks passed"
