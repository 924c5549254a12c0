#!/usr/bin/env bash
# Runs a command against a throw-away, unlocked gnome-keyring on its own session bus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${LARK_IN_KEYRING_SESSION:-}" != 1 ]; then
  export LARK_IN_KEYRING_SESSION=1
  exec "$here/run-under-xvfb.sh" "$0" "$@"
fi
# A fresh password for a keyring that lives only in this run's scratch home.
password=$(head -c 24 /dev/urandom | base64)
eval "$(printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
export LARK_SECRET_SERVICE_TEST=1
"$@"
