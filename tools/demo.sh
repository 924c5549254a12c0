#!/usr/bin/env bash
# The whole program at work without League: the end-to-end build of the host (it trusts the fake
# client's test root) against the fake League client playing tests/fakes/scenarios/demo.json, the
# fake product server and static-data service (web/test-support/demo-services.ts) and, once the
# loading screen shows, the fake game's live data. Everything stays on loopback, in a throw-away
# data folder with a throw-away keyring on a private session bus.
#
#   tools/demo.sh BUILD_DIR                  the window on your display; closing it ends the fakes
#   tools/demo.sh BUILD_DIR --check OUT_DIR  under run-keyring-test.sh: one run in English at
#                                            1180x760 and one in Spanish at 960x620, a screenshot
#                                            and a check of the page's text at every step
#
# DEMO_SERVER_PORT and DEMO_STATIC_PORT must be the ports the build's page was made with. DEMO_PACE
# (percent of the scenario's pauses; 100 for the demo, 40 for the check) sets how long each step stays.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/demo.sh BUILD_DIR [--check OUT_DIR]}" && pwd)
mode=show out=
if [ "${2:-}" = --check ]; then
  mode=check out=${3:?--check needs an output folder}
fi
server_port=${DEMO_SERVER_PORT:-47631}
static_port=${DEMO_STATIC_PORT:-47632}
if [ $mode = check ]; then pace=${DEMO_PACE:-40}; else pace=${DEMO_PACE:-100}; fi
program=$build/larkspiral-e2e
fake_client=$build/tools/lark-fake-league-client
fake_game=$build/tools/lark-fake-live-game
xwindow=$build/tests/platform/linux/lark_xwindow
for f in "$program" "$fake_client" "$fake_game"; do
  [ -x "$f" ] || { echo "missing $f: run make demo-build first" >&2; exit 2; }
done

# On the user's display: a private session bus, a fresh keyring and fresh data folders. The check
# gets all of that (and a display) from run-keyring-test.sh.
if [ $mode = show ] && [ "${LARK_DEMO_SESSION:-}" != 1 ]; then
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { echo "make demo needs a display" >&2; exit 2; }
  scratch=$(mktemp -d -t larkspiral-demo.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  # The display stays reachable after HOME and XDG_RUNTIME_DIR move.
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
  if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
    export WAYLAND_DISPLAY=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY
  fi
  export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache \
    XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run LARK_DEMO_SESSION=1
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  dbus-run-session -- "$0" "$@"
  exit $?
fi
if [ $mode = show ]; then
  password=$(head -c 24 /dev/urandom | base64)
  eval "$(printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets)"
fi

work=$(mktemp -d -t larkspiral-demo-run.XXXXXX)
pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# The scenario and the page driver at the chosen pace.
scenario=$root/tests/fakes/scenarios/demo.json driver=$root/tools/demo/page-driver.js
if [ "$pace" != 100 ]; then
  node -e '
    const fs = require("fs");
    const [from, to, pace] = process.argv.slice(1);
    const scenario = JSON.parse(fs.readFileSync(from, "utf8"));
    for (const frame of scenario.frames) if (frame.afterMs) frame.afterMs = Math.round((frame.afterMs * pace) / 100);
    fs.writeFileSync(to, JSON.stringify(scenario));' "$scenario" "$work/demo.json" "$pace" || exit 1
  sed "s/const PAUSE_MS = 3000;/const PAUSE_MS = $((3000 * pace / 100));/" "$driver" >"$work/page-driver.js"
  scenario=$work/demo.json driver=$work/page-driver.js
fi

# The session token of the fake server's account, where the program keeps it.
printf '%s' tok_0123456789abcdefghijklmnopqrstuv |
  secret-tool store --label=Larkspiral xdg:schema app.larkspiral.desktop.Credential \
    service Larkspiral user session || { echo "cannot store the demo account's token" >&2; exit 1; }

wait_for() {  # <file> <pattern> <tenths of a second>
  for _ in $(seq 1 "$3"); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

node "$root/web/tools/demo-services.mjs" "$server_port" "$static_port" >"$work/services.out" 2>&1 &
pids+=($!)
wait_for "$work/services.out" 'demo services ready' 600 || { cat "$work/services.out"; echo "the demo services did not start" >&2; exit 1; }

# The page's text as the end-to-end build last printed it (one JSON string).
last_text() { tac "$program_out" 2>/dev/null | grep -m1 '^page-text: '; }
# Waits until the page shows text matching every extended pattern (either language's words).
wait_text() {  # <pattern>...
  local text p
  while :; do
    text=$(last_text)
    for p in "$@"; do grep -qiE -- "$p" <<<"$text" || { sleep 0.3; continue 2; }; done
    return 0
  done
}

# Moves the scenario on once the page shows each step (the fake client holds its frames at the
# scenario's gates until their files exist), and brings the game up during the loading screen.
direct() {  # <run folder>
  local gates=$1/gates
  wait_text 'Connected to the LoL client|Conectado al cliente de LoL' 'draft will show up here|el draft aparecerá aquí' &&
    touch "$gates/home-shown"
  wait_text 'Patch [0-9.]+ data · |Datos del parche [0-9.]+ · ' && touch "$gates/bundle-ready"
  wait_text 'hovering Ahri|mirando Ahri' 'Probable opponent|Rival probable' && touch "$gates/suggestions-shown"
  wait_text 'is ready in the shop|listo en la tienda' && touch "$gates/imports-done"
  wait_text 'Game plan|Plan de partida' && touch "$gates/loading-shown"
  # The game answers a few seconds into the loading screen; the page's next look finds it.
  sleep "$(printf "%d.%02d" $((3 * pace / 100)) $((3 * pace % 100)))"
  exec "$fake_game" --certs-dir "$1/certs" --player 'Lark Tester#EUW' --items "$OWNED_ITEMS"
}

# One demo run: the fake client, the program and the director. Sets program_pid and program_out.
run_once() {  # <name> <locale, "" for the user's own> [<width> <height>]
  local name=$1 language=$2 width=${3:-} height=${4:-}
  local dir=$work/$name lockdir
  mkdir -p "$dir/gates"
  export WINEPREFIX=$dir/prefix
  lockdir="$WINEPREFIX/drive_c/Riot Games/League of Legends"
  mkdir -p "$lockdir"
  "$fake_client" --account --scenario "$scenario" --lockfile-dir "$lockdir" \
    --certs-dir "$dir/certs" --gate-dir "$dir/gates" >"$dir/fake-client.out" 2>&1 &
  pids+=($!)
  wait_for "$dir/fake-client.out" '^trusted root: ' 300 || { cat "$dir/fake-client.out"; return 1; }
  program_out=$dir/program.out
  # The web view takes its language from the C library's locale; a run in another language gets
  # that locale compiled into the run's own folder.
  local locale_env=()
  if [ "$language" = C.UTF-8 ]; then
    locale_env=(LC_ALL=C.UTF-8)
  elif [ -n "$language" ]; then
    mkdir -p "$work/locale"
    [ -d "$work/locale/$language" ] || localedef -i "${language%%.*}" -f UTF-8 "$work/locale/$language" ||
      { echo "cannot make the locale $language" >&2; return 1; }
    locale_env=(LOCPATH="$work/locale" LC_ALL="$language")
  fi
  env "${locale_env[@]}" LARK_E2E_LCU_ROOT_PEM="$dir/certs/root.pem" LARK_E2E_PAGE_TEXT_EVERY_MS=500 \
    LARK_E2E_PAGE_SCRIPT="$driver" \
    "$program" >"$program_out" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  if [ -n "$width" ]; then
    for _ in $(seq 1 100); do "$xwindow" resize Larkspiral "$width" "$height" 2>/dev/null && break; sleep 0.1; done
  fi
  direct "$dir" >"$dir/fake-game.out" 2>&1 &
  pids+=($!)
}

# Items the player owns in the game: the starting items, and the boots and the first core item of
# the Ahri build that the generated bundle gives.
OWNED_ITEMS=3158,6691,1056,2003
if [ $mode = show ]; then
  run_once show ""
  echo "Larkspiral is running against the fakes; close its window to end the demo."
  wait $program_pid
  exit 0
fi

# --- the check ---
rm -rf "$out"; mkdir -p "$out"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Waits until the page's text holds every pattern, then takes the screenshot <name>.png.
step() {  # <shot> <seconds> <pattern>...
  local shot=$1 deadline=$((SECONDS + $2)); shift 2
  local text ok
  while :; do
    text=$(last_text) ok=1
    for p in "$@"; do grep -qiE -- "$p" <<<"$text" || { ok=0; break; }; done
    [ $ok = 1 ] || [ $SECONDS -ge $deadline ] && break
    sleep 0.2
  done
  sleep 0.7  # the smooth scroll and the pictures settle
  import -window Larkspiral "$out/$shot.png" 2>/dev/null || import -window root "$out/$shot.png"
  if [ $ok = 1 ]; then echo "ok   $shot ($SECONDS s)"; else fail "$shot: the page never showed $* (last: $(cut -c1-400 <<<"$text"))"; fi
}

check_run() {  # <name> <language> <width> <height> <texts…>
  local name=$1 language=$2 width=$3 height=$4; shift 4
  run_once "$name" "$language" "$width" "$height" || { fail "$name: the fakes did not start"; return; }
  step "$name-1-connected" 60 "$T_CONNECTED" "$T_HOME"
  step "$name-2-champ-select" 60 "$T_DRAFT" 'Garen' 'Darius'
  step "$name-3-suggestions" 60 "$T_HOVERING" "$T_REASON"
  step "$name-4-setup" 60 "$T_SETUP"
  step "$name-5-confirm" 60 "$T_CONFIRM"
  step "$name-6-imported" 60 "$T_RUNES_DONE" "$T_ITEMS_DONE"
  step "$name-7-loading" 60 "$T_LOADING" "$T_PLAN" 'Zed'
  step "$name-8-in-game" 60 "$T_INGAME" "$T_BUILD"
  if ! "$xwindow" close Larkspiral; then
    fail "$name: no window to close"
  fi
  for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$program_pid" 2>/dev/null; then fail "$name: the window closed but the program runs on"; fi
  wait "$program_pid" || fail "$name: the program ended with $?"
  stop_all_but_services
  for f in "$work/$name/"*.out; do cp "$f" "$out/$name-$(basename "$f")"; done
}

# The fakes of one run end with it; the services serve both runs.
stop_all_but_services() {
  local keep=${pids[0]} p
  for p in "${pids[@]:1}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  pids=("$keep")
}

T_CONNECTED='Connected to the LoL client' T_HOME='draft will show up here' T_DRAFT='Champion select' T_HOVERING='hovering Ahri'
T_REASON='Probable opponent: Zed'
T_SETUP='Your setup · Ahri · Mid' T_CONFIRM='All your rune pages are in use'
T_RUNES_DONE='is ready in the client' T_ITEMS_DONE='is ready in the shop'
T_LOADING='Loading screen' T_PLAN='Game plan' T_INGAME='In game' T_BUILD='Your build'
check_run en C.UTF-8 1180 760

T_CONNECTED='Conectado al cliente de LoL' T_HOME='el draft aparecerá aquí' T_DRAFT='Selección de campeones' T_HOVERING='mirando Ahri'
T_REASON='Rival probable: Zed'
T_SETUP='Tu configuración · Ahri · Mid' T_CONFIRM='Tienes todas las páginas de runas ocupadas'
T_RUNES_DONE='lista en el cliente' T_ITEMS_DONE='listo en la tienda'
T_LOADING='Pantalla de carga' T_PLAN='Plan de partida' T_INGAME='En partida' T_BUILD='Tu build'
check_run es es_ES.UTF-8 960 620

[ $failed = 0 ] || exit 1
echo "demo check passed: screenshots in $out"
