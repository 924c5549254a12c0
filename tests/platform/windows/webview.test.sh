#!/bin/bash
# The Windows program against a stand-in WebView2 runtime (webview_runtime.c), registered in a Wine
# prefix of this run's own where the program's loader looks for the installed runtime. The
# stand-in records every call the program makes and plays the page: it requests the start page
# through the program's resource handler, posts page messages with chosen sender addresses, and
# collects the scripts the program runs in the page.
# Usage: webview.test.sh larkspiral.exe EmbeddedBrowserWebView.dll
set -uo pipefail
program=$(realpath "$1")
runtime=$(realpath "$2")

# One virtual display for every run of the program.
if [ -z "${LARK_WEBVIEW_DISPLAY:-}" ]; then
  exec env LARK_WEBVIEW_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/lark-webview-XXXXXX)
# No crash debugger: a program that crashes ends at once.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

own=http://larkspiral.localhost
args='--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu --disable-gpu-compositing'
client_state='SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# install <version folder>: the stand-in at <folder>\EBWebView\x64 below C:\lark-runtime.
install_runtime() {
  mkdir -p "$WINEPREFIX/drive_c/lark-runtime/$1/EBWebView/x64"
  cp "$runtime" "$WINEPREFIX/drive_c/lark-runtime/$1/EBWebView/x64/EmbeddedBrowserWebView.dll"
}
# register HKCU|HKLM <folder>; unregister HKCU|HKLM. The 32-bit view, as the runtime's installer
# writes it.
register() {
  wine reg add "$1\\$client_state" /v EBWebView /t REG_SZ /d "$2" /reg:32 /f >/dev/null 2>&1
}
unregister() {
  wine reg delete "$1\\$client_state" /v EBWebView /reg:32 /f >/dev/null 2>&1 || true
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# launch <name> [program [argument...]]: runs the program with the page script $work/<name>.script
# (if any); its record in $work/<name>.log, its error output in $work/<name>.err, its exit code in
# $code.
launch() {
  local name=$1 exe=${2:-$program}
  shift $(($# < 2 ? $# : 2))
  : >"$work/$name.log"
  [ -f "$work/$name.script" ] || : >"$work/$name.script"
  LARK_WEBVIEW_LOG=$(winpath "$work/$name.log") LARK_WEBVIEW_SCRIPT=$(winpath "$work/$name.script") \
    timeout 90 wine "$exe" "$@" >"$work/$name.out" 2>"$work/$name.err"
  code=$?
}
has() { grep -qF -- "$2" "$work/$1.log"; }
lacks() { ! grep -qF -- "$2" "$work/$1.log"; }
line_of() { grep -nF -- "$2" "$work/$1.log" | head -n1 | cut -d: -f1; }
before() {  # before <run> <first text> <second text>: both present, the first earlier
  local a b
  a=$(line_of "$1" "$2")
  b=$(line_of "$1" "$3")
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
between() {  # between <run> <from> <to> <line>: the whole line comes after <from>, before <to>
  local a b
  a=$(line_of "$1" "$2")
  b=$(line_of "$1" "$3")
  [ -n "$a" ] && [ -n "$b" ] && sed -n "${a},${b}p" "$work/$1.log" | grep -qxF -- "$4"
}
show() {
  echo "---- $1: exit code ${code:-?}; record:" >&2
  cat "$work/$1.log" >&2
  echo "---- $1: error output:" >&2
  cat "$work/$1.err" >&2
}

install_runtime 120.0.2210.91
register HKCU 'C:\lark-runtime\120.0.2210.91'

# ---- the program with the runtime: start page, bridge, window ---------------------------------
call() {  # call <id> <cmd> <args json> <key text>
  printf '{"id":%s,"cmd":"%s","args":%s,"key":"%s"}' "$1" "$2" "$3" "$4"
}
listen_args='{"event":"lcu-event","target":{"kind":"Any"},"handler":900100}'
wrong_key=$(printf '0%.0s' {1..64})
{
  echo "post $own/index.html $(call 900001 'plugin:event|listen' "$listen_args" '$KEY')"
  echo "post $own/index.html $(call 900002 lcu_replay '{}' '$KEY')"
  echo "await __LARK_BRIDGE__.answer(900002,"
  # Senders that are not the program's own page.
  echo "post https://evil.example/index.html $(call 900003 lcu_replay '{}' '$KEY')"
  echo "post http://larkspiral.localhost.evil.example/index.html $(call 900004 lcu_replay '{}' '$KEY')"
  echo "post https://larkspiral.localhost/index.html $(call 900005 lcu_replay '{}' '$KEY')"
  echo "post https://evil.example/ $(call 900006 'plugin:event|listen' "$listen_args" '$KEY')"
  echo "post http://larkspiral.localhost:8080/index.html $(call 900011 lcu_replay '{}' '$KEY')"
  # Messages that are no valid call: wrong key, no key, not text, not JSON.
  echo "post $own/index.html $(call 900007 lcu_replay '{}' "$wrong_key")"
  echo "post $own/index.html {\"id\":900008,\"cmd\":\"lcu_replay\",\"args\":{}}"
  echo "post-json $own/index.html $(call 900009 lcu_replay '{}' '$KEY')"
  echo "post $own/index.html not a call"
  # The last call: once it is answered, so would be any of the above.
  echo "post $own/index.html $(call 900010 lcu_replay '{}' '$KEY')"
  echo "await __LARK_BRIDGE__.answer(900010,"
  echo "request $own/"
  echo "request $own/draft/some-screen"
  echo "request $own/assets/index.css"
  echo "resize 1000 700"
  echo "minimize"
  echo "restore"
  echo "close"
} >"$work/main.script"
launch main

check "the program ends with 0 when its window closes" [ "$code" = 0 ]
check "the runtime is created through the installed runtime's export" \
  has main "runtime.CreateWebViewEnvironmentWithOptionsInternal first=1 type=0 "
check "COM is a single-threaded apartment on the calling thread" has main "apartment=sta"
data_folder() {
  local line folder local_app
  line=$(grep -F "runtime.CreateWebViewEnvironmentWithOptionsInternal" "$work/main.log" | head -n1)
  folder=$(sed -n 's/.* data-folder=\(.*\) local-app-data=.*/\1/p' <<<"$line")
  local_app=$(sed -n 's/.* local-app-data=\(.*\) apartment=.*/\1/p' <<<"$line")
  [ -n "$local_app" ] && [ "$folder" = "$local_app\\\\app.larkspiral.desktop" ]
}
check "the data folder is the local application-data folder + app.larkspiral.desktop" data_folder
# The objects the program implements, called by slot number.
check "options slot 3 answers the 102-character browser arguments" \
  has main "options.slot3 AdditionalBrowserArguments -> S_OK length=102 $args"
check "options slot 5 (language) answers nothing of ours" \
  grep -qE '^options\.slot5 Language -> S_OK $' "$work/main.log"
check "options slot 7 answers a runtime version or nothing" \
  grep -qE '^options\.slot7 TargetCompatibleBrowserVersion -> S_OK ([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)?$' "$work/main.log"
check "options slot 9 answers a BOOL, false" \
  has main "options.slot9 AllowSingleSignOnUsingOSPrimaryAccount -> S_OK 0"
check "options answers no newer option interface" \
  grep -qE '^options\.QueryInterface ICoreWebView2EnvironmentOptions4 -> E_NOINTERFACE$' "$work/main.log"
for handler in CreateCoreWebView2EnvironmentCompleted CreateCoreWebView2ControllerCompleted \
  WebMessageReceived WebResourceRequested AddScriptToExecuteOnDocumentCreatedCompleted \
  ExecuteScriptCompleted; do
  check "handler $handler answers its own interface only" \
    grep -qE "^probe\.handler $handler own=S_OK unknown=S_OK other=E_NOINTERFACE$" "$work/main.log"
done
check "the environment's handler was invoked at slot 3 (the controller followed)" \
  has main "environment.CreateCoreWebView2Controller parent="
check "nothing the program did was faulty (handlers, threads, reference counts)" lacks main "FAULT"
# A call on a slot the stand-in does not serve would be a slot the program has misplaced.
check "every call landed on a slot the runtime serves" lacks main " unscripted -> "


# Settings as on Linux: no zoom keys, no status bar, no developer tools, no context menu.
for setting in IsZoomControlEnabled IsStatusBarEnabled AreDevToolsEnabled AreDefaultContextMenusEnabled; do
  check "setting $setting off" has main "settings.put_$setting 0"
done

# The start page from the embedded files, with its policy.
check "the host script is added before the first navigation" \
  before main "webview.AddScriptToExecuteOnDocumentCreated " "webview.Navigate "
check "the host script carries the invoke key" has main "page.document-script 1 key=found"
check "the start page is $own/index.html" has main "webview.Navigate $own/index.html"
check "the program's own origin is filtered to its resource handler" \
  grep -qE "^webview\.AddWebResourceRequestedFilter $own/\\* context=0$" "$work/main.log"
page_ok() {  # page_ok <url>: served 200 as the page with its policy
  has main "page.response $1 status=200 " &&
    has main "page.response-header $1 Content-Type: text/html" &&
    has main "page.response-body $1 <!doctype html>" &&
    has main "page.response-header $1 Access-Control-Allow-Origin: " &&
    grep -F "page.response-header $1 Content-Security-Policy: " "$work/main.log" |
    grep -F "default-src 'self'" | grep -F "frame-ancestors 'none'" |
      grep -qE "script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')"'{6}'
}
for url in "$own/index.html" "$own/" "$own/draft/some-screen"; do
  check "$url is answered with the page and its policy" page_ok "$url"
done
check "the style sheet is served as CSS without a policy" eval \
  'has main "page.response-header '"$own"'/assets/index.css Content-Type: text/css" &&
   lacks main "page.response-header '"$own"'/assets/index.css Content-Security-Policy"'

# The bridge: calls from the own page are answered in the page; all others are refused.
check "listen from the own page is answered with an event id" \
  grep -qE '^webview\.ExecuteScript window\.__LARK_BRIDGE__\.answer\(900001,true,[0-9]+\)$' "$work/main.log"
check "lcu_replay from the own page is answered with a list" \
  grep -qE '^webview\.ExecuteScript window\.__LARK_BRIDGE__\.answer\(900002,true,\[' "$work/main.log"
check "the last own call is answered" has main "window.__LARK_BRIDGE__.answer(900010,true,["
for id in 900003 900004 900005 900006 900011; do
  check "call $id from another origin is refused" \
    grep -qE "^webview\\.ExecuteScript window\\.__LARK_BRIDGE__\\.answer\\($id,false,\"Command [^\"]+ not allowed by ACL\"\\)$" "$work/main.log"
done
for id in 900007 900008 900009; do
  check "call $id without a valid key or not as text gets no answer" lacks main "answer($id,"
done
check "the dropped call's key is named on the error output" grep -qF "\"$wrong_key\"" "$work/main.err"

# The window: the view fills the client area and follows it.
resized() {
  local line bounds
  line=$(line_of main "page.resize 1000x700")
  bounds=$(grep -F "page.resize 1000x700" "$work/main.log" | sed -n 's/.* client=//p')
  [ -n "$line" ] && [ -n "$bounds" ] &&
    head -n "$line" "$work/main.log" | grep -qxF "controller.put_Bounds $bounds"
}
check "a resize gives the controller the new client area" resized
check "the view is hidden when the window is minimised" \
  between main "page.window minimize" "page.window restore" "controller.put_IsVisible 0"
check "and shown again when it is restored" \
  between main "page.window restore" "page.close" "controller.put_IsVisible 1"
[ "$failures" = 0 ] || show main

# ---- a second start hands over to the running program ----------------------------------------
# The first program waits, minimised, for the test's marker files; the later starts run meanwhile.
{
  echo minimize
  echo "until-file $(winpath "$work/quiet-done")"
  echo "until-file $(winpath "$work/second-done")"
  echo close
} >"$work/first.script"
before_two=$failures
(
  launch first
  echo "$code" >"$work/first.code"
) &
first_run=$!
for _ in $(seq 600); do
  has first "page.window minimize" && break
  sleep 0.1
done
launch quiet "$program" --minimized
check "a minimised later start ends with 0" [ "$code" = 0 ]
check "and starts no web view of its own" [ ! -s "$work/quiet.log" ]
touch "$work/quiet-done"
for _ in $(seq 600); do
  has first "page.file $(winpath "$work/quiet-done")" && break
  sleep 0.1
done
launch second
check "a plain later start ends with 0" [ "$code" = 0 ]
check "and starts no web view of its own" [ ! -s "$work/second.log" ]
touch "$work/second-done"
wait "$first_run"
check "the first program goes on and ends with 0 when its window closes" \
  [ "$(cat "$work/first.code" 2>/dev/null)" = 0 ]
quiet_at="page.file $(winpath "$work/quiet-done")"
second_at="page.file $(winpath "$work/second-done")"
check "the minimised later start leaves the running window minimised" eval \
  '[ -n "$(line_of first "$quiet_at")" ] &&
   ! sed -n "$(line_of first "page.window minimize"),$(line_of first "$quiet_at")p" "$work/first.log" |
     grep -qxF "controller.put_IsVisible 1"'
check "the plain later start restores the running window" \
  between first "$quiet_at" "$second_at" "controller.put_IsVisible 1"
check "and gives its page the focus" eval \
  '[ -n "$(line_of first "$second_at")" ] &&
   sed -n "$(line_of first "$quiet_at"),$(line_of first "$second_at")p" "$work/first.log" |
     grep -q "^controller.MoveFocus "'
[ "$failures" = "$before_two" ] || { show first; show quiet; show second; }

# ---- where the runtime is found ----------------------------------------------------------------
main_failures=$failures
echo close >"$work/machine.script"
unregister HKCU
register HKLM 'C:\lark-runtime\120.0.2210.91'
launch machine
check "a per-machine runtime is found when no per-user one is" has machine "runtime.CreateWebViewEnvironmentWithOptionsInternal "
check "and the program ends normally" [ "$code" = 0 ]
[ "$failures" = "$main_failures" ] || show machine
unregister HKLM

# A loader DLL beside the program comes first, before any registered runtime.
mkdir -p "$work/beside"
cp "$program" "$work/beside/larkspiral.exe"
cp "$runtime" "$work/beside/WebView2Loader.dll"
register HKCU 'C:\lark-runtime\120.0.2210.91'
echo close >"$work/beside.script"
before_beside=$failures
launch beside "$work/beside/larkspiral.exe"
check "the loader beside the program is used first" \
  has beside "loader.CreateCoreWebView2EnvironmentWithOptions "
check "and the installed runtime is not" lacks beside "runtime.CreateWebViewEnvironmentWithOptionsInternal"
[ "$failures" = "$before_beside" ] || show beside
unregister HKCU

# ---- no usable runtime: the start-up failure -------------------------------------------------
install_runtime 85.0.564.70
mkdir -p "$WINEPREFIX/drive_c/lark-runtime/122.0.0.0/EBWebView/x64"
echo "not a program" >"$WINEPREFIX/drive_c/lark-runtime/122.0.0.0/EBWebView/x64/EmbeddedBrowserWebView.dll"
no_runtime() {  # no_runtime <name> <registry value or nothing>
  local before_case=$failures
  unregister HKCU
  [ -z "$2" ] || register HKCU "$2"
  # Should the runtime be taken after all, the page closes the program at once.
  echo close >"$work/$1.script"
  launch "$1"
  check "$1: exit code 101" [ "$code" = 101 ]
  check "$1: the start-up failure line names the missing runtime" \
    grep -q "^error while running Larkspiral: the Microsoft Edge WebView2 Runtime is missing" "$work/$1.err"
  check "$1: no runtime was called" [ ! -s "$work/$1.log" ]
  [ "$failures" = "$before_case" ] || show "$1"
}
# A runtime that reports a failure later, in a completion: still a start-up failure.
register HKCU 'C:\lark-runtime\120.0.2210.91'
for step in environment controller add-script; do
  before_case=$failures
  echo close >"$work/fail-$step.script"
  LARK_WEBVIEW_FAIL=$step launch "fail-$step"
  check "a failed $step completion: exit code 101" [ "$code" = 101 ]
  check "a failed $step completion: the start-up failure line" \
    grep -q "^error while running Larkspiral: " "$work/fail-$step.err"
  check "a failed $step completion: nothing is navigated" lacks "fail-$step" "webview.Navigate "
  [ "$failures" = "$before_case" ] || show "fail-$step"
done

no_runtime none ''
no_runtime missing-folder 'C:\lark-runtime\121.0.0.0'
no_runtime too-old 'C:\lark-runtime\85.0.564.70'
no_runtime unloadable 'C:\lark-runtime\122.0.0.0'

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
