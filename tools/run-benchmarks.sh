#!/usr/bin/env bash
# Runs every native benchmark binary of a build folder (targets named bench_*). The event benchmark
# runs with repetitions and is followed at once by V8's figure for the same frames
# (bench/json_v8.mjs), which prints the event path beside its three anchors from that one run.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_events ]; then
    "$b" --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
      --benchmark_out="$build/bench/events.json" --benchmark_out_format=json
    if command -v node >/dev/null; then
      node "$here/bench/json_v8.mjs" --against "$build/bench/events.json"
    fi
  else
    "$b"
  fi
done
[ $found = 1 ] || echo "no native benchmarks built"
