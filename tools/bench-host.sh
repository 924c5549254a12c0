#!/usr/bin/env bash
# Idle cost of the running program while it searches for a League client (none is running), side
# by side with a bare GTK window whose WebKitGTK view shows the same page (lark-bare-webview):
# resident, proportional and private memory and CPU of each process, sampled under Xvfb, one
# program after the other. Then the files the host maps that the bare program does not.
# Usage: tools/bench-host.sh [build folder] [seconds]
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-60}
program=$build/larkspiral
bare=$build/tools/lark-bare-webview
for p in "$program" "$bare"; do
  [ -x "$p" ] || { echo "build $(basename "$p") first (make native)"; exit 1; }
done
[ -f "$here/web/dist/index.html" ] || { echo "build the interface first (make web)"; exit 1; }

if [ "${LARK_BENCH_INNER:-}" != 1 ]; then
  export LARK_BENCH_INNER=1
  # The accessibility bus that the web views start prints a line of its own; keep it out.
  "$here/tests/platform/linux/run-under-xvfb.sh" "$0" "$build" "$seconds" | grep -v '^SpiRegistry'
  exit "${PIPESTATUS[0]}"
fi

# No client anywhere: an empty Wine prefix and no League process.
export WINEPREFIX=$HOME/empty-prefix
mkdir -p "$WINEPREFIX"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Resident (all mapped pages, shared libraries included), proportional and private (the process's
# own pages) sizes, in kB.
mem_kb() {
  awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Private_(Clean|Dirty):/ {u+=$2} END {print r, p, u}' \
    "/proc/$1/smaps_rollup"
}
# Resident kB per mapped file (anonymous memory under "[anon]").
rss_by_file() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {f = (NF >= 6 ? $6 : "[anon]")} /^Rss:/ {s[f] += $2}
       END {for (f in s) print s[f], f}' "/proc/$1/smaps" | sort -k2
}
children() { pgrep -P "$1" 2>/dev/null || true; }

# measure <label> <command...>: starts it, lets the page settle, samples, and stops it.
measure() {
  local label=$1; shift
  "$@" >/dev/null 2>&1 &
  local main=$!
  sleep 10  # let the page load and settle before measuring
  local -A start
  local pids="$main $(children $main)"
  for p in $pids; do start[$p]=$(cpu_ticks $p); done
  local t0 t1 elapsed
  t0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(date +%s.%N)
  elapsed=$(echo "$t1 - $t0" | bc -l)
  for p in $pids; do
    local used=$(( $(cpu_ticks $p) - ${start[$p]} ))
    local name=$label
    [ "$p" = "$main" ] || name="  $(tr -d '\0' < /proc/$p/comm)"
    read -r rss pss uss < <(mem_kb $p)
    printf '%-24s %8.1f %8.1f %10.1f %7.2f\n' "$name" "$(echo "$rss / 1024" | bc -l)" \
      "$(echo "$pss / 1024" | bc -l)" "$(echo "$uss / 1024" | bc -l)" \
      "$(echo "100 * $used / $tick / $elapsed" | bc -l)"
    [ "$p" = "$main" ] && echo "$rss" > "$out/$label.rss"
  done
  rss_by_file $main > "$out/$label.files"
  kill $main 2>/dev/null || true
  wait $main 2>/dev/null || true
}

echo "over ${seconds} s each, while the host searches for a client:"
printf '%-24s %8s %8s %10s %7s\n' process "RSS MB" "PSS MB" "private MB" "CPU %"
measure host "$program"
measure bare "$bare" "$here/web/dist"
printf 'host / bare, resident: %.2f\n' "$(echo "$(cat "$out/host.rss") / $(cat "$out/bare.rss")" | bc -l)"

echo "resident in the host beyond the bare program's, by file (MB, largest first; * mapped by the host only):"
join -1 2 -2 2 -a 1 -e none -o 0,1.1,2.1 "$out/host.files" "$out/bare.files" |
  awk '{d = $2 - ($3 == "none" ? 0 : $3); if (d >= 100) printf "%8.1f %s %s\n", d / 1024, ($3 == "none" ? "*" : " "), $1}' |
  sort -rn | head -25
