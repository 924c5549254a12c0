#!/usr/bin/env bash
# Runs every native benchmark binary of a build folder (targets named bench_*).
set -euo pipefail
build=${1:-build}
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ $found = 1 ] || echo "no native benchmarks built"
