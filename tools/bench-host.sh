#!/usr/bin/env bash
# Resident memory and CPU of the running program while it searches for a League client (none is
# running): the host process and the web view's processes, sampled over one minute under Xvfb.
# Usage: tools/bench-host.sh [build folder] [seconds]
# Targets: host process under 60 MB resident, CPU under 1 % of one core.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-60}
program=$build/larkspiral
[ -x "$program" ] || { echo "build the program first (make native)"; exit 1; }

if [ "${LARK_BENCH_INNER:-}" != 1 ]; then
  export LARK_BENCH_INNER=1
  exec "$here/tests/platform/run-under-xvfb.sh" "$0" "$build" "$seconds"
fi

# No client anywhere: an empty Wine prefix and no League process.
export WINEPREFIX=$HOME/empty-prefix
mkdir -p "$WINEPREFIX"

"$program" 2>/dev/null &
host=$!
trap 'kill $host 2>/dev/null || true' EXIT
sleep 10  # let the page load and settle before measuring

tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Resident (all mapped pages, shared libraries included), proportional and private (the process's
# own pages) sizes, in kB.
mem_kb() {
  awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Private_(Clean|Dirty):/ {u+=$2} END {print r, p, u}' \
    "/proc/$1/smaps_rollup"
}
web_pids() { pgrep -P "$host" 2>/dev/null || true; }

declare -A start
start[$host]=$(cpu_ticks $host)
for p in $(web_pids); do start[$p]=$(cpu_ticks $p); done
t0=$(date +%s.%N)
sleep "$seconds"
t1=$(date +%s.%N)
elapsed=$(echo "$t1 - $t0" | bc -l)

report() {  # <pid> <label>
  local used=$(( $(cpu_ticks $1) - ${start[$1]:-0} ))
  local cpu=$(echo "100 * $used / $tick / $elapsed" | bc -l)
  read -r rss pss uss < <(mem_kb $1)
  printf '%-18s RSS %6.1f MB  PSS %6.1f MB  private %6.1f MB  CPU %5.2f %%\n' "$2" \
    "$(echo "$rss / 1024" | bc -l)" "$(echo "$pss / 1024" | bc -l)" "$(echo "$uss / 1024" | bc -l)" "$cpu"
}
echo "over ${seconds} s while searching for a client:"
report $host "host (larkspiral)"
for p in $(web_pids); do
  report $p "$(tr -d '\0' < /proc/$p/comm)"
done
