#!/usr/bin/env bash
# Runs every native benchmark binary of a build folder (targets named bench_*). The event
# benchmark is followed by V8's figure for the same frames (bench/json_v8.mjs), its second anchor.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
  if [ "$(basename "$b")" = bench_events ] && command -v node >/dev/null; then
    node "$here/bench/json_v8.mjs"
  fi
done
[ $found = 1 ] || echo "no native benchmarks built"
