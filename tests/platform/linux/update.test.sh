#!/usr/bin/env bash
# The self-updater end to end on loopback: `make install` puts version 0.1.0 (the end-to-end build)
# into the throw-away home, `make release` signs version 0.1.1 with a key made for this run, and a
# loopback HTTPS server whose root only this run trusts serves the manifest and the package. The
# page shows the banner, installs with progress and the program restarts as 0.1.1. Then a package
# signed with another key: nothing is replaced, the program keeps running and shows the error.
# Run inside run-under-xvfb.sh (display, bus, throw-away home). Leaves screenshots in the output.
set -uo pipefail
unset MAKEFLAGS MFLAGS MAKELEVEL  # the inner `make` runs on its own, not as part of an outer one
src=$1 program=$2 next=$3 server=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"; mkdir -p "$out"
log=$out/program.out
fail() {
  echo "FAIL: $*"; echo "--- program"; grep -v '^page-text: ' "$log" 2>/dev/null | tail -20
  grep '^page-text: ' "$log" 2>/dev/null | tail -1 | cut -c1-400; exit 1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# Without their debug sections the two programs copy and download in a fraction of the time.
strip -o "$out/larkspiral-0.1.0" "$program" && strip -o "$out/larkspiral-0.1.1" "$next" ||
  fail "cannot strip the programs"
program=$out/larkspiral-0.1.0 next=$out/larkspiral-0.1.1

prefix=$HOME/.local
installed=$prefix/bin/larkspiral
make -s -C "$src" install PREFIX="$prefix" PROGRAM="$program" >"$out/install.out" 2>&1 ||
  fail "make install: $(cat "$out/install.out")"
cmp -s "$installed" "$program" || fail "make install did not install the program"
grep -qx "Exec=$installed" "$prefix/share/applications/app.larkspiral.desktop.desktop" ||
  fail "no menu entry that starts $installed"
# This prefix is outside the desktop's data folders, so the entry names the icon by its path.
grep -qx "Icon=$prefix/share/icons/hicolor/256x256/apps/app.larkspiral.desktop.png" \
  "$prefix/share/applications/app.larkspiral.desktop.desktop" || fail "the menu entry has no icon"
icons=$prefix/share/icons/hicolor
[ -s "$icons/scalable/apps/app.larkspiral.desktop.svg" ] || fail "no scalable icon"
for n in 16 24 32 48 64 256; do
  # The PNG header's width and height.
  [ "$(od -An -tu1 -j16 -N8 "$icons/${n}x${n}/apps/app.larkspiral.desktop.png" | tr -s ' ')" = \
    " 0 0 $((n / 256)) $((n % 256)) 0 0 $((n / 256)) $((n % 256))" ] || fail "no $n-pixel icon"
done

minisign -G -W -p "$out/test.pub" -s "$out/test.key" >/dev/null || fail "cannot make a key pair"
minisign -G -W -p "$out/other.pub" -s "$out/other.key" >/dev/null || fail "cannot make a key pair"

dist=$out/dist
manifest=/v1/updates/linux/x86_64
"$server" --certs-dir "$out/certs" --route "$manifest/0.1.0=$dist/manifest.json" \
  --route "$manifest/0.1.1=$dist/manifest.json" --slow-route "/pkg/larkspiral-0.1.1=$dist/larkspiral-0.1.1" \
  >"$out/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q '^trusted root: ' "$out/server.out" && break; sleep 0.1; done
port=$(sed -n 's/^port: //p' "$out/server.out")
root=$(sed -n 's/^trusted root: //p' "$out/server.out")
[ -f "$root" ] || fail "the update server did not start: $(cat "$out/server.out")"

release() {  # release KEY
  make -s -C "$src" release VERSION=0.1.1 KEY="$1" PROGRAM="$next" DIST="$dist" \
    RELEASE_URL="https://127.0.0.1:$port/pkg" >"$out/release.out" 2>&1 || fail "make release: $(cat "$out/release.out")"
  sleep 0.5  # the server picks the new files up
}
release "$out/test.key"
grep -q '"version":"0.1.1"' "$dist/manifest.json" || fail "manifest: $(cat "$dist/manifest.json")"

export LARK_E2E_UPDATE_ENDPOINT="https://127.0.0.1:$port$manifest/{{current_version}}"
export LARK_E2E_UPDATE_PUBKEY=$(base64 -w0 "$out/test.pub") LARK_E2E_UPDATE_ROOT_PEM=$root
export LARK_E2E_PAGE_TEXT_EVERY_MS=200 LARK_E2E_PAGE_SCRIPT=$here/update-click.js
export LARK_E2E_PAGE_SCRIPT_WHEN='0\.1\.1 (is available|disponible)'
shown() { grep '^page-text: ' "$log" | tail -1; }
# Whether the page showed PATTERN at any time within SECONDS (a deadline, whatever the load).
wait_text() {  # wait_text PATTERN SECONDS
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    grep '^page-text: ' "$log" | grep -qiE "$1" && return 0
    sleep 0.2
  done
  return 1
}

# 1. A release signed with the program's key: banner, install with progress, restart as 0.1.1.
"$installed" >"$log" 2>&1 &
pid=$!; pids+=($pid)
wait_text 'is available|disponible' 60 || fail "the page never offered the update"
grep -q "^Larkspiral 0.1.0 running from $installed (updatable)" "$log" || fail "not an updatable install"
import -window root "$out/1-offer.png"
wait_text 'progress Progress [1-9]' 30 || fail "no download progress"
import -window root "$out/2-installing.png"
grep -oE '(Installing the update|Instalando la actualizaci)[^\\]*' "$log" | head -1
end=$((SECONDS + 30))
while [ $SECONDS -lt $end ] && ! grep -q '^Larkspiral 0.1.1 running from' "$log"; do sleep 0.2; done
grep -q "^Larkspiral 0.1.1 running from $installed (updatable)" "$log" || fail "the program did not restart as 0.1.1"
kill -0 $pid || fail "the program ended instead of restarting"
cmp -s "$installed" "$next" || fail "the installed program is not the release"
[ "$(ls -A "$prefix/bin")" = larkspiral ] || fail "files left beside the program: $(ls -A "$prefix/bin")"
size=$(wc -c <"$next")
grep -oE 'progress [^\\"]*' "$log" | uniq | tail -3
# The page is read every 200 ms and the program restarts at once after the last byte, so the final
# line may never be read; the bytes compared above show the whole package arrived. What was read
# must add up to no more than the package, and a finish seen must be the package's size.
grep -oE 'progress Progress [0-9]+ of [0-9]+' "$log" | awk -v size="$size" '$3 > size || $5 != size { bad = 1 } END { exit bad }' ||
  fail "the progress went past, or announced other than, the package's size"
if grep -q 'progress Finished' "$log"; then
  grep '^page-text: ' "$log" | grep -q "progress Finished $size of $size" || fail "the progress did not finish at the package's size"
fi
# The restarted page loads and checks: 0.1.1 is no update, so no banner.
before=$(grep -n "^Larkspiral 0.1.1 running from" "$log" | head -1 | cut -d: -f1)
after() { tail -n +"$before" "$log" | grep '^page-text: '; }
end=$((SECONDS + 60))
while [ $SECONDS -lt $end ] && ! after | grep -qE 'Open League|Abre League'; do sleep 0.2; done
after | grep -qE 'Open League|Abre League' || fail "the restarted program shows no page"
sleep 2
import -window root "$out/3-restarted.png"
after | grep -qiE 'is available|disponible' && fail "the restarted program offers its own version"
kill $pid; wait $pid 2>/dev/null

# 2. The same release signed with another key: nothing is replaced, the program keeps running.
make -s -C "$src" install PREFIX="$prefix" PROGRAM="$program" >/dev/null || fail "reinstalling 0.1.0"
release "$out/other.key"
cp "$installed" "$out/before"
"$installed" >"$log" 2>&1 &
pid=$!; pids+=($pid)
wait_text 'is available|disponible' 60 || fail "the page never offered the second update"
wait_text 'could not be installed|No se pudo instalar' 30 || fail "the page shows no installation error"
import -window root "$out/4-refused.png"
shown | grep -oE '(The update could not|No se pudo instalar)[^\\]*'
kill -0 $pid || fail "the program ended"
cmp -s "$installed" "$out/before" || fail "the installed program changed"
[ "$(ls -A "$prefix/bin")" = larkspiral ] || fail "files left beside the program: $(ls -A "$prefix/bin")"
grep -q '^Larkspiral 0.1.1' "$log" && fail "the refused package ran"
kill $pid; wait $pid 2>/dev/null

make -s -C "$src" uninstall PREFIX="$prefix" >/dev/null || fail "make uninstall"
[ -e "$installed" ] || [ -e "$prefix/share/applications/app.larkspiral.desktop.desktop" ] &&
  fail "make uninstall left files"
[ -z "$(find "$prefix/share/icons" -type f 2>/dev/null)" ] || fail "make uninstall left icons"
echo "update passed: screenshots in $out"
