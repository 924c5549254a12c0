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
#   frozen-at-start  the client opens the WebSocket and then answers nothing (no start-up read, no
#            frame, no pong), with the real quiet limit: the page is connected for at most 30 s;
#   region-restart  the region answers 500 and the client is killed 2, 2.5, 3 and 3.5 s after its
#            lockfile appears, each time followed by a healthy one: each is subscribed within 2 s
#            of its lockfile, whatever the session was doing at the kill;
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
# The draft view's heading, not the home page's "When you enter champion select".
in_champ_select() { local last; last=$(shown); grep -qi 'connected to' <<<"$last" && grep -qF '\nChampion select\n' <<<"$last"; }
searching() { shown | grep -qi 'looking for the lol client'; }
# Waits up to $1 tenths of a second for the named check.
wait_for() { local n=$1; shift; for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done; "$@"; }
plays() { grep -c 'playing the scenario' "$case_dir/fake.out"; }

# start_fake OUTPUT SCENARIO [fake switches...]: a fake in the case's folder, with its certificates.
start_fake() {
  "$fake" --scenario "$scenarios/$2" --lockfile-dir "$lockdir" --certs-dir "$case_dir/certs" "${@:3}" \
    >"$case_dir/$1" 2>&1 &
  fake_pid=$!; pids+=($fake_pid)
  for _ in $(seq 1 100); do grep -q '^trusted root: ' "$case_dir/$1" && break; sleep 0.1; done
}

# start NAME SCENARIO [fake switches...]: the fake, then the program (its quiet limit: $case_quiet_ms
# when set, 0 for the program's own).
start() {
  case_dir=$out/$1; mkdir -p "$case_dir"
  rm -f "$lockdir/lockfile"
  start_fake fake.out "${@:2}"
  local root; root=$(sed -n 's/^trusted root: //p' "$case_dir/fake.out")
  [ -f "$root" ] || fail "the fake League client did not start"
  LARK_E2E_LCU_ROOT_PEM=$root LARK_E2E_PAGE_TEXT_EVERY_MS=250 LARK_E2E_LCU_QUIET_MS=${case_quiet_ms:-$quiet_ms} \
    "$program" >"$case_dir/program.out" 2>&1 &
  program_pid=$!; pids+=($program_pid)
}
stop() { kill "$program_pid" "$fake_pid" 2>/dev/null; wait "$program_pid" "$fake_pid" 2>/dev/null; }
connected() { shown | grep -qi 'connected to'; }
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

# A client that opens its WebSocket and then answers nothing at all, with the program's own quiet
# limit: before, the limit only began after the four start-up reads (50 s in all).
case_quiet_ms=0 start frozen-at-start fault-frozen-at-start.json
wait_for 600 connected || fail "the page never showed the frozen client as connected"
connected_at=$(now)
shot frozen-at-start-connected
wait_for 600 searching || fail "the page stayed connected to the client frozen from the start"
frozen_at_start_after=$(elapsed "$connected_at" "$(now)")
shot frozen-at-start
stop

# The region answers 500; the client is killed at four moments 0.5 s apart (so one falls just after
# a region read, one in each part of the pause between reads) and a healthy client starts at once.
start region-restart fault-region-error.json
faulty=fake.out restart_after=()
for at in 2.0 2.5 3.0 3.5; do
  wait_for 100 grep -q '^lockfile: ' "$case_dir/$faulty" || fail "the faulty client wrote no lockfile"
  sleep "$at"
  grep -q 'playing the scenario' "$case_dir/$faulty" && fail "a session opened while the region failed"
  kill -9 "$fake_pid"; wait "$fake_pid" 2>/dev/null
  start_fake "healthy-$at.out" champ-select-stays.json
  wait_for 100 grep -q '^lockfile: ' "$case_dir/healthy-$at.out" || fail "the healthy client wrote no lockfile"
  lockfile_at=$(now)
  wait_for 100 grep -q 'playing the scenario' "$case_dir/healthy-$at.out" ||
    fail "the client restarted at ${at} s was never subscribed"
  restart_after+=("$(elapsed "$lockfile_at" "$(now)")")
  wait_for 100 in_champ_select || fail "the page never showed champion select after the restart at ${at} s"
  [ "$at" = 3.5 ] && break
  kill -9 "$fake_pid"; wait "$fake_pid" 2>/dev/null
  faulty=faulty-$at.out
  start_fake "$faulty" fault-region-error.json
done
shot region-restart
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

restart_max=$(printf '%s\n' "${restart_after[@]}" | sort -n | tail -1)
{
  echo "frozen client: page searching after ${lost_after} s (quiet limit ${quiet_ms} ms), champion select again after ${back_after} s"
  echo "frozen from the WebSocket's opening: page connected for ${frozen_at_start_after} s (the program's own quiet limit)"
  echo "restarted during a region fault (killed 2.0, 2.5, 3.0, 3.5 s after its lockfile): subscribed ${restart_after[*]} s after the new lockfile"
  echo "new lockfile over a stale one: subscribed after ${subscribed_after} s, champion select shown after ${shown_after} s"
  echo "region healed after 20 s: subscribed after ${region_subscribed_after} s, champion select shown after ${region_shown_after} s"
} | tee "$out/timings.txt"
awk -v t="$lost_after" -v q="$quiet_ms" 'BEGIN { exit !(t < q / 1000 + 4) }' ||
  fail "the frozen client was noticed only after ${lost_after} s"
awk -v t="$frozen_at_start_after" 'BEGIN { exit !(t <= 30) }' ||
  fail "the client frozen from the start was shown connected for ${frozen_at_start_after} s"
awk -v t="$restart_max" 'BEGIN { exit !(t <= 2) }' ||
  fail "a client restarted during a region fault was subscribed only ${restart_max} s after its lockfile"
awk -v t="$subscribed_after" 'BEGIN { exit !(t < 4) }' ||
  fail "the new lockfile was tried only after ${subscribed_after} s"
awk -v t="$region_subscribed_after" 'BEGIN { exit !(t < 3.5) }' ||
  fail "the session opened only ${region_subscribed_after} s after the region healed"
echo "client faults passed: screenshots in $out"
