#!/usr/bin/env bash
# Runs every fuzz target of a LARK_FUZZ build for a while and prints, per target, the executions,
# the coverage and whether it found anything.
#   tools/run-fuzz.sh <build folder> [target...]
# FUZZ_SECONDS (default 60) bounds each target's time, FUZZ_RUNS (default none) its executions,
# FUZZ_PARALLEL (default 1) how many targets run at once. Each target grows its own working corpus
# under <build>/fuzz-work/<target>/ from the checked-in seeds; a crash, leak or hang is saved there
# as crash-*, leak-* or timeout-* (add it to tests/fuzz/corpus/<target>/ once fixed).
set -uo pipefail
build=${1:?build folder}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
parallel=${FUZZ_PARALLEL:-1}
work="$build/fuzz-work"
mkdir -p "$work"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi

run_one() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/corpus"
  local dict=()
  [ -f "$here/tests/fuzz/dict/$name.dict" ] && dict=(-dict="$here/tests/fuzz/dict/$name.dict")
  local limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$name" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$dir/" "$dir/corpus" "$here/tests/fuzz/corpus/$name" \
    >"$dir/log.txt" 2>&1
  echo $? >"$dir/status"
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-14s %14s %8s %8s %8s %8s  %s\n' target executions exec/s cov ft corpus result
for name in "${targets[@]}"; do
  dir="$work/$name"
  log="$dir/log.txt"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  if [ "$(cat "$dir/status" 2>/dev/null)" != 0 ]; then
    result="FAILED: $(ls -t "$dir" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | head -1) (see $log)"
    failed=1
  fi
  printf '%-14s %14s %8s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $failed
