#!/usr/bin/env bash
# The real program (its end-to-end build, whose web view stops the process on any call from a
# thread other than the main one) told to end while slow commands and a burst of client events
# are in flight: once by the tray menu's quit item, once by closing the window. Both end with 0
# and nothing reaches the window from another thread. Run inside run-under-xvfb.sh.
set -uo pipefail
program=$1 fake=$2 xwindow=$3 trayhost=$4 out=$5
rm -rf "$out"; mkdir -p "$out"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
fail() { echo "FAIL: $*"; echo "--- program"; tail -20 "$out"/run-*.out; exit 1; }

# A client whose identity answers slowly and that sends 1,500 events in a row to each subscriber.
{
  echo '{"password":"fake-password","routes":['
  echo '{"path":"/riotclient/region-locale","body":{"locale":"en_GB","region":"EUW","webLanguage":"en","webRegion":"euw"}},'
  echo '{"path":"/lol-gameflow/v1/gameflow-phase","body":"Lobby"},'
  echo '{"path":"/lol-gameflow/v1/session","body":{"phase":"Lobby"}},'
  echo '{"path":"/lol-champ-select/v1/session","status":404,"body":{}},'
  echo '{"path":"/lol-summoner/v1/current-summoner","delayMs":3000,"body":{"gameName":"Slow","tagLine":"EUW","puuid":"p","summonerId":1,"accountId":1}}'
  echo '],"frames":['
  for i in $(seq 1 1500); do
    phase=$([ $((i % 2)) = 0 ] && echo Lobby || echo Matchmaking)
    printf '{"afterMs":2,"uri":"/lol-gameflow/v1/gameflow-phase","data":"%s"}' "$phase"
    [ "$i" = 1500 ] || printf ','
  done
  echo ']}'
} >"$out/burst.json"

export WINEPREFIX=$HOME/prefix
lockdir="$WINEPREFIX/drive_c/Riot Games/League of Legends"
mkdir -p "$lockdir"
"$fake" --scenario "$out/burst.json" --lockfile-dir "$lockdir" --certs-dir "$out/certs" >"$out/fake.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q '^trusted root: ' "$out/fake.out" && break; sleep 0.1; done
root=$(sed -n 's/^trusted root: //p' "$out/fake.out")
[ -f "$root" ] || fail "the fake League client did not start"
: >"$out/items"; rm -f "$out/items.owned"
"$trayhost" serve "$out/items" &
pids+=($!)
for _ in $(seq 1 300); do [ -e "$out/items.owned" ] && break; sleep 0.1; done
export LARK_E2E_LCU_ROOT_PEM=$root LARK_E2E_PAGE_SCRIPT=$(dirname "$0")/slow-commands.js \
  LARK_E2E_PAGE_TEXT_EVERY_MS=200

# run <n> <how>: starts the program, waits until the burst and the commands are under way, ends it.
run() {
  local plays
  plays=$(grep -c 'playing the scenario' "$out/fake.out")
  "$program" >"$out/run-$1.out" 2>&1 &
  local pid=$!
  pids+=($pid)
  for _ in $(seq 1 600); do [ "$(grep -c 'playing the scenario' "$out/fake.out")" -gt "$plays" ] && break; sleep 0.1; done
  [ "$(grep -c 'playing the scenario' "$out/fake.out")" -gt "$plays" ] || fail "run $1 never subscribed"
  for _ in $(seq 1 300); do grep -q 'slow commands running' "$out/run-$1.out" && break; sleep 0.1; done
  grep -q 'slow commands running' "$out/run-$1.out" || fail "run $1 never sent the slow commands"
  sleep 1
  kill -0 $pid 2>/dev/null || fail "run $1 ended early"
  case $2 in
    quit)
      local bus
      bus=$(tail -1 "$out/items" | cut -d' ' -f1)
      [ -n "$bus" ] || fail "run $1 has no tray icon"
      "$trayhost" click "$bus" 2 || fail "the quit item did not answer"
      ;;
    close) "$xwindow" close Larkspiral || fail "no window to close" ;;
  esac
  for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "run $1 did not end"
  wait $pid; local code=$?
  [ $code = 0 ] || fail "run $1 ($2) exited $code"
  ! grep -q 'off the main thread' "$out/run-$1.out" || fail "run $1 called the window from another thread"
}
run 1 quit
run 2 close
echo "in-flight checks passed"
