#!/usr/bin/env bash
# Full stack: the real program (its end-to-end build) against the standalone fake League client
# playing a champion select, found through the lockfile in an injected Wine prefix. Once connected,
# the page sends the import, identity and live item commands (page-commands.js). Leaves
# screenshots in the output folder. Run inside run-keyring-test.sh (display, bus, keyring).
set -uo pipefail
program=$1 fake=$2 scenario=$3 xwindow=$4 trayhost=$5 out=$6
rm -rf "$out"; mkdir -p "$out"
fail() { echo "FAIL: $*"; echo "--- fake"; cat "$out/fake.out"; echo "--- program"; tail -5 "$out/program.out"; exit 1; }
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

export WINEPREFIX=$HOME/prefix
lockdir="$WINEPREFIX/drive_c/Riot Games/League of Legends"
mkdir -p "$lockdir"

"$fake" --account --scenario "$scenario" --lockfile-dir "$lockdir" --certs-dir "$out/certs" >"$out/fake.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q '^trusted root: ' "$out/fake.out" && break; sleep 0.1; done
root=$(sed -n 's/^trusted root: //p' "$out/fake.out")
[ -f "$root" ] || fail "the fake League client did not start"

export LARK_E2E_LCU_ROOT_PEM=$root LARK_E2E_PAGE_TEXT_EVERY_MS=1000
LARK_E2E_PAGE_SCRIPT=$(dirname "$0")/page-commands.js "$program" >"$out/program.out" 2>&1 &
program_pid=$!
pids+=($program_pid)

# The program finds the lockfile, connects and subscribes; then the fake plays champion select.
for _ in $(seq 1 300); do grep -q 'playing the scenario' "$out/fake.out" && break; sleep 0.1; done
grep -q 'playing the scenario' "$out/fake.out" || fail "the program never subscribed"
# The page shows the connection and champion select (it loads slowly on a busy machine).
shown() { grep '^page-text: ' "$out/program.out" | tail -1; }
for _ in $(seq 1 600); do
  last=$(shown)
  # The draft view's heading, not the home page's "When you enter champion select".
  grep -qi 'connected to' <<<"$last" && grep -qF '\nChampion select\n' <<<"$last" && break
  sleep 0.1
done
import -window root "$out/champ-select.png"
kill -0 $program_pid || fail "the program ended"
echo "$last" | cut -c1-300
grep -qi 'connected to' <<<"$last" || fail "the page never showed the connection"
grep -qF '\nChampion select\n' <<<"$last" || fail "the page never showed champion select"

# The four client commands, sent from the page, answer there.
results() { shown | grep -oE "cmd-result [a-z_]+ [a-z]+ [^\\]*"; }
for _ in $(seq 1 300); do [ "$(results | wc -l)" -ge 4 ] && break; sleep 0.1; done
results
results | grep -qE "^cmd-result lcu_local_identity true \{.*'gameName':'Lark Tester'" ||
  fail "lcu_local_identity did not answer with the account"
results | grep -qE "^cmd-result lcu_import_runes true \{'status':'(imported|needsConfirmation)'" ||
  fail "lcu_import_runes did not answer"
results | grep -qE "^cmd-result lcu_import_items true \{'status':'imported'" ||
  fail "lcu_import_items did not import"
# No game runs: no items, and no error.
results | grep -qE "^cmd-result live_own_items true (null|\[)" || fail "live_own_items did not answer"

# Closing while connected still ends the program with 0.
"$xwindow" close Larkspiral || fail "no window to close"
for _ in $(seq 1 100); do kill -0 $program_pid 2>/dev/null || break; sleep 0.1; done
wait $program_pid; code=$?
[ $code = 0 ] || fail "close exited $code"

# A second run with --minimized under a tray host: connected, yet the window stays unmapped until
# the host's left click.
: >"$out/items"; rm -f "$out/items.owned"
"$trayhost" serve "$out/items" &
pids+=($!)
for _ in $(seq 1 300); do [ -e "$out/items.owned" ] && break; sleep 0.1; done
plays=$(grep -c 'playing the scenario' "$out/fake.out")
"$program" --minimized >"$out/minimized.out" 2>&1 &
program_pid=$!
pids+=($program_pid)
for _ in $(seq 1 300); do [ "$(grep -c 'playing the scenario' "$out/fake.out")" -gt "$plays" ] && break; sleep 0.1; done
[ "$(grep -c 'playing the scenario' "$out/fake.out")" -gt "$plays" ] || fail "the minimized run never subscribed"
sleep 3
state=$("$xwindow" state Larkspiral)
import -window root "$out/minimized.png"
[ "$state" = unmapped ] || fail "the minimized window is $state"
bus=$(cut -d' ' -f1 "$out/items" | head -1)
[ -n "$bus" ] || fail "the tray icon never registered"
"$trayhost" activate "$bus" || fail "the icon did not answer Activate"
for _ in $(seq 1 100); do [ "$("$xwindow" state Larkspiral)" = viewable ] && break; sleep 0.1; done
[ "$("$xwindow" state Larkspiral)" = viewable ] || fail "a left click did not show the window"
sleep 1
import -window root "$out/tray-shown.png"
echo "smoke passed: screenshots in $out"
