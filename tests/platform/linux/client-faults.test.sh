#!/usr/bin/env bash
# The real program (its end-to-end build) against a standalone fake League client that misbehaves,
# one program run per case, each found through the lockfile in an injected Wine prefix:
#   startup  the start-up reads answer an empty body, a 503 and a record with a null field: the
#            session stays up and the events that follow show champion select;
#   unanswered  the champion-select start-up read is taken and never answered: one session stays
#            up, the page never leaves "connected" and the events show champion select;
#   region   the region answers 503 for its first 20 s: the page is connected within about 3 s of
#            the region answering again, not at the end of a back-off wait;
#   frozen   the client stops answering while its connections stay open: the page leaves champion
#            select within the quiet limit and shows it again once the client answers;
#   stale    a dead client's lockfile stays 24 s (longer if the page is slow to load) before the new
#            client writes its own: the new client is connected within seconds of its lockfile, not
#            at the end of the back-off's 30 s wait.
# Leaves screenshots and timings (timings.txt) in the output folder. Run inside
# run-keyring-test.sh (display, bus, keyring).
set -uo pipefail
program=$1 fake=$2 scenarios=$3 out=$4
rm -rf "$out"; mkdir -p "$out"
quiet_ms=3000
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

export WINEPREFIX=$HOME/prefix
lockdir="$WINEPREFIX/drive_c/Riot Games/League of Legends"
mkdir -p "$lockdir"

case_dir= fake_pid= program_pid=
fail() {
  echo "FAIL: $*"; echo "--- fake"; cat "$case_dir/fake.out"
  echo "--- page"; grep '^page-text: ' "$case_dir/program.out" | tail -3 | cut -c1-300; exit 1
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
shown() { grep '^page-text: ' "$case_dir/program.out" | tail -1; }
in_champ_select() { local last; last=$(shown); grep -qi 'connected to' <<<"$last" && grep -qi 'champion select' <<<"$last"; }
searching() { shown | grep -qi 'looking for the lol client'; }
# Waits up to $1 tenths of a second for the named check.
wait_for() { local n=$1; shift; for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done; "$@"; }
plays() { grep -c 'playing the scenario' "$case_dir/fake.out"; }

# start NAME SCENARIO [fake switches...]: the fake, then the program.
start() {
  case_dir=$out/$1; mkdir -p "$case_dir"
  rm -f "$lockdir/lockfile"
  "$fake" --scenario "$scenarios/$2" --lockfile-dir "$lockdir" --certs-dir "$case_dir/certs" "${@:3}" \
    >"$case_dir/fake.out" 2>&1 &
  fake_pid=$!; pids+=($fake_pid)
  for _ in $(seq 1 100); do grep -q '^trusted root: ' "$case_dir/fake.out" && break; sleep 0.1; done
  local root; root=$(sed -n 's/^trusted root: //p' "$case_dir/fake.out")
  [ -f "$root" ] || fail "the fake League client did not start"
  LARK_E2E_LCU_ROOT_PEM=$root LARK_E2E_PAGE_TEXT_EVERY_MS=250 LARK_E2E_LCU_QUIET_MS=$quiet_ms \
    "$program" >"$case_dir/program.out" 2>&1 &
  program_pid=$!; pids+=($program_pid)
}
stop() { kill "$program_pid" "$fake_pid" 2>/dev/null; wait "$program_pid" "$fake_pid" 2>/dev/null; }
shot() { import -window root "$out/$1.png"; }

# Unreadable start-up reads: the session stays up, so champion select shows and stays.
start startup fault-startup-reads.json
wait_for 600 in_champ_select || fail "the page never showed champion select"
sleep 5
in_champ_select || fail "the page left champion select"
[ "$(plays)" = 1 ] || fail "the session was opened $(plays) times"
shot startup
stop

# A start-up read that is never answered: the session is kept, so "connected" is published once
# and never followed by the search while the events flow.
start unanswered fault-startup-unanswered.json
wait_for 600 in_champ_select || fail "the page never showed champion select"
sleep 8
in_champ_select || fail "the page left champion select"
[ "$(plays)" = 1 ] || fail "the session was opened $(plays) times"
grep '^page-text: ' "$case_dir/program.out" | sed -n '/[Cc]onnected to/,$p' | grep -qi 'looking for the lol client' &&
  fail "the page went back to searching after it was connected"
shot unanswered
stop

# The region fails for 20 s: the session asks again within itself, so it opens soon after.
start region fault-region-outage.json
wait_for 300 grep -q '^healed: ' "$case_dir/fake.out" || fail "the fake's region never healed"
healed_at=$(now)
# The fake prints both lines from one thread, so their order is the order of the events even when
# this script polls late.
grep -E '^(healed: |playing the scenario)' "$case_dir/fake.out" | head -1 | grep -q '^healed: ' ||
  fail "a session opened while the region failed"
wait_for 100 grep -q 'playing the scenario' "$case_dir/fake.out" || fail "no session opened after the region healed"
region_subscribed_after=$(elapsed "$healed_at" "$(now)")
wait_for 100 in_champ_select || fail "the page never showed champion select"
region_shown_after=$(elapsed "$healed_at" "$(now)")
shot region
stop

# A frozen client: noticed within the quiet limit, followed again once it answers.
start frozen champ-select-stays.json --freeze-on-usr1 7000
wait_for 600 in_champ_select || fail "the page never showed champion select"
frozen_at=$(now); kill -USR1 "$fake_pid"
wait_for 200 searching || fail "the page stayed on the frozen client"
lost_after=$(elapsed "$frozen_at" "$(now)")
shot frozen-lost
wait_for 400 in_champ_select || fail "the page did not come back to champion select"
back_after=$(elapsed "$frozen_at" "$(now)")
[ "$(plays)" -ge 2 ] || fail "the client was not reconnected"
shot frozen
stop

# A dead client's lockfile, then a new client's: renewed (SIGUSR2) once the page shows the search
# and the supervisor has passed its fifth attempt, so it is in its 30 s wait.
start stale champ-select-stays.json --stale-lockfile-ms 600000
started_at=$(now)
wait_for 600 searching || fail "the page did not say it is looking while the lockfile was stale"
sleep 1  # the text is there before the first paint
grep -q '^lockfile: ' "$case_dir/fake.out" && fail "the lockfile was renewed too early"
shot stale-searching
while awk -v a="$started_at" -v b="$(now)" 'BEGIN { exit !(b - a < 24) }'; do sleep 0.2; done
renewed_at=$(now); kill -USR2 "$fake_pid"
wait_for 300 grep -q 'playing the scenario' "$case_dir/fake.out" || fail "the new client was not tried"
subscribed_after=$(elapsed "$renewed_at" "$(now)")
wait_for 300 in_champ_select || fail "the page never showed champion select"
shown_after=$(elapsed "$renewed_at" "$(now)")
shot stale
stop

{
  echo "frozen client: page searching after ${lost_after} s (quiet limit ${quiet_ms} ms), champion select again after ${back_after} s"
  echo "new lockfile over a stale one: subscribed after ${subscribed_after} s, champion select shown after ${shown_after} s"
  echo "region healed after 20 s: subscribed after ${region_subscribed_after} s, champion select shown after ${region_shown_after} s"
} | tee "$out/timings.txt"
awk -v t="$lost_after" -v q="$quiet_ms" 'BEGIN { exit !(t < q / 1000 + 4) }' ||
  fail "the frozen client was noticed only after ${lost_after} s"
awk -v t="$subscribed_after" 'BEGIN { exit !(t < 4) }' ||
  fail "the new lockfile was tried only after ${subscribed_after} s"
awk -v t="$region_subscribed_after" 'BEGIN { exit !(t < 3.5) }' ||
  fail "the session opened only ${region_subscribed_after} s after the region healed"
echo "client faults passed: screenshots in $out"
