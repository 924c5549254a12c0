#!/usr/bin/env bash
# The page's calls through the real bridge and the real check: the end-to-end build runs
# facility-calls.js in its page, which sends every command the interface uses and the calls that
# must be refused, switches the XDG autostart entry on and off, and ends with a restart of the
# program. Run inside run-keyring-test.sh (display, bus, keyring, throw-away home).
set -uo pipefail
program=$1 out=$2
rm -rf "$out"; mkdir -p "$out"
log=$out/program.out
fail() { echo "FAIL: $*"; echo "--- program"; grep -v '^page-text: ' "$log" | tail -20; exit 1; }
pid= other=
trap 'for p in $pid $other; do kill "$p" 2>/dev/null; done' EXIT

entry=$XDG_CONFIG_HOME/autostart/app.larkspiral.desktop.desktop
# The export goes to the Downloads folder that the desktop names.
mkdir -p "$HOME/Downloads"
echo 'XDG_DOWNLOAD_DIR="$HOME/Downloads"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
# A page of another origin on loopback: it sends one call with the key it finds in its address.
cat >"$out/other.html" <<'PAGE'
<!doctype html><body><script>
window.__LARK_BRIDGE__ = { answer(id, ok, value) {
  const line = document.createElement('pre');
  line.textContent = 'origin-result ' + ok + ' ' + JSON.stringify(value).replaceAll('"', "'");
  document.body.appendChild(line);
}, callback() {} };
window.webkit.messageHandlers.larkspiral.postMessage(
  JSON.stringify({ id: 5, cmd: 'lcu_replay', args: {}, key: location.hash.slice(1) }));
</script></body>
PAGE
node -e "const page = require('fs').readFileSync(process.argv[1]);
  require('http').createServer((q, r) => r.end(page)).listen(0, '127.0.0.1', function () {
    console.log('port: ' + this.address().port); });" "$out/other.html" >"$out/other.out" 2>&1 &
other=$!
for _ in $(seq 1 50); do grep -q '^port: ' "$out/other.out" && break; sleep 0.1; done
other_port=$(sed -n 's/^port: //p' "$out/other.out")
[ -n "$other_port" ] || fail "the other origin's server did not start"
{ echo "window.__OTHER_ORIGIN__ = 'http://127.0.0.1:$other_port/other.html';"
  cat "$(dirname "$0")/facility-calls.js"; } >"$out/facility-calls.js"

export LARK_E2E_PAGE_TEXT_EVERY_MS=300
export LARK_E2E_PAGE_SCRIPT=$out/facility-calls.js LARK_E2E_PAGE_SCRIPT_WHEN=Larkspiral
"$program" >"$log" 2>&1 &
pid=$!

shown() { grep '^page-text: ' "$log" | tail -1; }
for _ in $(seq 1 600); do shown | grep -q 'calls-done' && break; sleep 0.1; done
last=$(shown)
grep -oE 'call [^\\]*' <<<"$last"
grep -q 'calls-done' <<<"$last" || fail "the page never finished its calls"
# The last call left the autostart entry on: it starts this program minimised.
[ -f "$entry" ] || fail "no autostart entry at $entry"
grep -qxF "Exec=$(readlink -f "$program") --minimized" "$entry" || fail "autostart entry: $(cat "$entry")"
import -window root "$out/calls.png"
grep -q 'calls-done 0' <<<"$last" || fail "some calls did not answer as the interface expects"
grep -q 'dropped a call from the page with an invalid invoke key: received "0000' "$log" ||
  fail "the wrong key left no line on the error output"

# The restart replaces the process (same id) with the same program, which loads the page again.
# Its page moves on to another origin 800 ms later, so any page text since then counts.
restarted() { grep '^page-text: ' "$log" | grep -q 'restarted-run'; }
for _ in $(seq 1 600); do restarted && break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null || fail "the program ended instead of restarting"
[ "$(grep -c '^Larkspiral 0.1.0 running from' "$log")" = 2 ] || fail "the program did not start again"
restarted || fail "the restarted program never ran its page"
[ -f "$entry" ] && fail "the restarted run did not switch autostart off"

# A page of another origin holding the right key is refused.
for _ in $(seq 1 100); do grep -q 'origin-result' <<<"$(shown)" && break; sleep 0.1; done
origin=$(shown | grep -oE 'origin-result [^\\"]*')
echo "$origin"
[ "$origin" = "origin-result false 'Command lcu_replay not allowed by ACL'" ] ||
  fail "another origin's call: ${origin:-no answer}"
kill "$pid"; wait "$pid" 2>/dev/null; pid=
echo "facility calls passed: screenshot in $out"
