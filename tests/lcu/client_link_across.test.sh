#!/usr/bin/env bash
# The Windows client link against the fake League client running natively on this machine: the
# Windows lcu-probe (under Wine) finds the fake's lockfile, trusts the run's test root, connects
# across loopback and prints the scenario's events.
#   client_link_across.test.sh <native fake> <wine runner> <lcu-probe.exe> <scenario> <work folder>
set -euo pipefail
fake=$1 wine_run=$2 probe=$3 scenario=$4 work=$5

[ -x "$fake" ] || { echo "the native fake League client is missing: $fake (build the Linux tree first)" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/lockfile" "$work/certs"
"$fake" --scenario "$scenario" --lockfile-dir "$work/lockfile" --certs-dir "$work/certs" --plays 1 \
  >"$work/fake.out" 2>&1 &
fake_pid=$!
trap 'kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -s "$work/lockfile/lockfile" ] && break
  sleep 0.1
done
[ -s "$work/lockfile/lockfile" ] || { cat "$work/fake.out" >&2; echo "the fake wrote no lockfile" >&2; exit 1; }

# The connection and the client's state on connect, then the first frame: champion select.
status=0
timeout 120 "$wine_run" "$probe" --lockfile-dir "$work/lockfile" --trusted-pem "$work/certs/root.pem" \
  --exit-after 6 >"$work/probe.out" 2>"$work/probe.err" || status=$?
if [ "$status" -ne 0 ] || ! grep -q '"ChampSelect"' "$work/probe.out"; then
  echo "--- probe (exit $status)" >&2; cat "$work/probe.out" "$work/probe.err" >&2
  echo "--- fake" >&2; cat "$work/fake.out" >&2
  exit 1
fi
cat "$work/probe.out"
