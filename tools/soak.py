#!/usr/bin/env python3
"""Fault soak of the League client link against the standalone fake client.

    tools/soak.py --build BUILD [--cycles N] [--lanes L] [--max-seconds S] [--faults A,B]

Each lane runs one `lcu-probe` (the real discovery, supervisor, session and event stream) for the
whole soak, watching its own lockfile folder, and restarts the fake client in it once per cycle:

  1. a fault episode (see FAULTS): the fake misbehaves, or a stale lockfile points nowhere;
  2. the fake is killed (SIGKILL: no goodbye, the lockfile stays behind) and started again clean,
     on a new port with a new password; the reconnect time is from the new lockfile to the
     probe's "connected".

At the end it prints the reconnect success rate, the reconnect time's median and p99, what the
episodes that have a limit of their own measured (the region outage, the client frozen from its
WebSocket's opening, the client restarted during a region fault), the probe's resident memory and
open file descriptors at the start and the end, and every crash. Every wait is bounded and the
whole run stops at --max-seconds. Exit status 1 when a probe crashed, a reconnect failed or an
episode saw a fault. --faults runs only the named episodes. All traffic stays on 127.0.0.1.
"""
import argparse
import base64
import json
import os
import pathlib
import random
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent.parent
BASE_SCENARIO = HERE / "tests" / "fakes" / "scenarios" / "champ-select.json"

RECONNECT_LIMIT = 45.0  # longer than the longest back-off plus a search interval and deadlines
FAKE_START_LIMIT = 20.0

REGION = "/riotclient/region-locale"
PHASE = "/lol-gameflow/v1/gameflow-phase"
GAMEFLOW_SESSION = "/lol-gameflow/v1/session"
REGION_OUTAGE_MS = 20000
REGION_HEAL_LIMIT = 3.5  # the session asks for the region every 2 s, and then opens at once
FROZEN_AT_START_LIMIT = 30.0  # a client silent from its WebSocket's opening is dropped by then
RESTART_IN_FAULT_LIMIT = 2.0  # a client restarted while its region failed: new lockfile to "connected"


def phase_event(phase):
    return {"uri": PHASE, "eventType": "Update", "data": phase}


def wamp_text(uri, data_json):
    return '[8,"OnJsonApiEvent",{"uri":"%s","eventType":"Update","data":%s}]' % (uri, data_json)


class Lane:
    def __init__(self, index, build, work, certs):
        self.index = index
        self.build = build
        self.dir = work / f"lane-{index}"
        self.dir.mkdir(parents=True, exist_ok=True)
        self.certs = certs
        self.fake = None
        self.fake_log = None
        self.probe = None
        self.lines = []  # (monotonic time, decoded event) of the probe
        self.cond = threading.Condition()
        self.crashes = []
        self.results = []  # (fault, reconnect seconds or None, note)
        self.start_figures = None
        self.end_figures = None
        self.fake_count = 0
        self.measures = {}  # what a fault episode measured: name -> [seconds]

    # --- the probe -------------------------------------------------------------------------
    def start_probe(self):
        err = open(self.dir / "probe-stderr.txt", "ab")
        self.probe = subprocess.Popen(
            [str(self.build / "tools" / "lcu-probe"), "--lockfile-dir", str(self.dir),
             "--trusted-pem", str(self.certs / "root.pem")],
            stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        threading.Thread(target=self._read_probe, args=(self.probe,), daemon=True).start()

    def _read_probe(self, probe):
        for raw in probe.stdout:
            try:
                event = json.loads(raw)
            except ValueError:
                event = {"kind": "unreadable", "text": raw[:200].decode("utf-8", "replace")}
            with self.cond:
                self.lines.append((time.monotonic(), event))
                # Only recent lines are looked at; keep memory flat over long soaks.
                if len(self.lines) > 2000:
                    del self.lines[:1000]
                self.cond.notify_all()

    def check_probe(self, when):
        code = self.probe.poll()
        if code is None:
            return True
        tail = (self.dir / "probe-stderr.txt").read_bytes()[-2000:].decode("utf-8", "replace")
        what = f"signal {-code}" if code < 0 else f"exit {code}"
        self.crashes.append(f"lane {self.index}: probe ended ({what}) {when}\n{tail}")
        self.start_probe()
        return False

    def wait_event(self, predicate, after, limit):
        """The time of the first probe event after `after` that satisfies `predicate`."""
        deadline = time.monotonic() + limit
        with self.cond:
            while True:
                for t, event in self.lines:
                    if t >= after and predicate(event):
                        return t
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.probe.poll() is not None:
                    return None
                self.cond.wait(min(remaining, 0.5))

    def figures(self):
        pid = self.probe.pid
        rss = 0
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        return rss, fds

    # --- the fake client ---------------------------------------------------------------------
    def start_fake(self, scenario):
        self.fake_count += 1
        path = self.dir / "scenario.json"
        path.write_text(json.dumps(scenario))
        self.fake_log = self.dir / "fake-out.txt"
        with open(self.fake_log, "wb") as out, open(self.dir / "fake-stderr.txt", "ab") as err:
            self.fake = subprocess.Popen(
                [str(self.build / "tools" / "lark-fake-league-client"), "--scenario", str(path),
                 "--lockfile-dir", str(self.dir), "--certs-dir", str(self.certs)],
                stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + FAKE_START_LIMIT
        while time.monotonic() < deadline:
            if b"lockfile:" in self.fake_log.read_bytes():
                return time.monotonic()
            if self.fake.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError(f"lane {self.index}: the fake client did not start "
                           f"(see {self.dir / 'fake-stderr.txt'})")

    def wait_fake_line(self, prefix, limit):
        """The time at which the fake printed a line starting with `prefix`, polled."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            for line in self.fake_log.read_bytes().splitlines():
                if line.startswith(prefix):
                    return time.monotonic()
            time.sleep(0.02)
        return None

    def measure(self, name, seconds):
        self.measures.setdefault(name, []).append(seconds)

    def judge(self, name, seconds, limit, what):
        """Records a figure that has a limit; the episode's note, a FAULT past the limit."""
        self.measure(name, seconds)
        if seconds > limit:
            return f"FAULT: {what} only after {seconds:.2f} s (limit {limit:g} s)"
        return f"{what} within {limit:g} s"

    def kill_fake(self):
        if self.fake is None:
            return
        if self.fake.poll() is not None and self.fake.returncode not in (0, -signal.SIGKILL):
            self.crashes.append(f"lane {self.index}: fake client ended with {self.fake.returncode}")
        try:
            self.fake.send_signal(signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.fake.wait(timeout=10)
        self.fake = None


def scenario(password, routes=None, frames=()):
    base = json.loads(BASE_SCENARIO.read_text())
    out = {"password": password, "routes": base["routes"], "frames": list(frames)}
    for path, change in (routes or {}).items():
        for route in out["routes"]:
            if route["path"] == path:
                route.update(change)
    return out


def new_password(rng):
    return base64.urlsafe_b64encode(rng.randbytes(12)).decode().rstrip("=")


def dead_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connected(event):
    return event.get("kind") == "status" and event.get("status") == "connected"


def left(event):
    return event.get("kind") == "status" and event.get("status") != "connected"


def phase_is(name):
    return lambda e: e.get("kind") == "gameflowPhase" and e.get("phase") == name


# --- the fault episodes: each returns a note on what the link did ---------------------------
def fault_kill(lane, rng):
    return "killed while connected"


def fault_stale_lockfile(lane, rng):
    (lane.dir / "lockfile.tmp").write_text(
        f"LeagueClient:999999:{dead_port()}:{new_password(rng)}:https")
    os.replace(lane.dir / "lockfile.tmp", lane.dir / "lockfile")
    time.sleep(2.5)
    return "nothing listens"


def fault_tls_stall(lane, rng):
    lane.start_fake(scenario(new_password(rng)))
    lane.fake.send_signal(signal.SIGSTOP)  # the kernel still accepts; nobody answers the TLS hello
    time.sleep(6.0)
    return "stalled handshake"


def fault_http_stall(lane, rng):
    t0 = lane.start_fake(scenario(new_password(rng), {REGION: {"delayMs": 8000}}))
    time.sleep(6.5)
    ok = lane.wait_event(connected, t0, 0) is None
    return "answer held past the deadline" + ("" if ok else " (connected anyway)")


def fault_frozen(lane, rng):
    t0 = lane.start_fake(scenario(new_password(rng)))
    if lane.wait_event(connected, t0, RECONNECT_LIMIT) is None:
        return "never connected before freezing"
    lane.fake.send_signal(signal.SIGSTOP)
    time.sleep(1.0)
    return "frozen while connected"


def fault_garbage(lane, rng):
    deep = "[" * 5000 + "]" * 5000
    frames = [
        {"text": "not json at all"},
        {"text": "[8]"},
        {"text": '[8,"OnJsonApiEvent",{"uri":5}]'},
        {"text": wamp_text("/lol-champ-select/v1/session", '{"localPlayerCellId":"x"}')},
        {"text": wamp_text(PHASE, "12")},
        {"text": deep},
        {"binary": "\u0000\u00ff\u00fe garbage"},
        {"ping": True},
        phase_event("SurvivedGarbage"),
    ]
    t0 = lane.start_fake(scenario(new_password(rng), frames=frames))
    if lane.wait_event(phase_is("SurvivedGarbage"), t0, RECONNECT_LIMIT) is None:
        return "FAULT: the event after the garbage never arrived"
    return "garbage ignored, next event delivered"


def fault_oversized(lane, rng):
    # A large event within the link's message limit is delivered; one past it drops the connection.
    limit = 64 * 1024 * 1024
    frames = [{"uri": PHASE, "data": "BigFrame", "padTo": 17 * 1024 * 1024},
              {"uri": PHASE, "data": "TooBig", "padTo": limit + 1024}]
    t0 = lane.start_fake(scenario(new_password(rng), frames=frames))
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "never connected"
    if lane.wait_event(phase_is("BigFrame"), tc, 10.0) is None:
        return "FAULT: the large event within the limit never arrived"
    t1 = lane.wait_event(left, tc, 10.0)
    if lane.wait_event(phase_is("TooBig"), tc, 0) is not None:
        return "FAULT: delivered the event past the limit"
    return "delivered 17 MiB, dropped the connection past 64 MiB" if t1 else "FAULT: kept the connection past 64 MiB"


def fault_invalid_utf8(lane, rng):
    # A gameflow-phase event whose text holds bytes that are not UTF-8.
    bad = wamp_text(PHASE, '"XX"').encode().replace(b"XX", b"\xc3\x28\xed\xa0\x80\xff")
    t0 = lane.start_fake(scenario(new_password(rng), frames=[{"textHex": bad.hex()}]))
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "never connected"
    t1 = lane.wait_event(left, tc, 10.0)
    return "dropped the connection of the invalid text frame" if t1 else "kept the connection"


def fault_close_frame(lane, rng):
    t0 = lane.start_fake(scenario(new_password(rng), frames=[{"close": 1001}]))
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "never connected"
    t1 = lane.wait_event(left, tc, 10.0)
    return "left after the close frame" if t1 else "FAULT: stayed after the close frame"


def fault_unanswered_read(lane, rng):
    # The gameflow session's start-up read is taken and never answered, while the event stream
    # is healthy: one session must stay up through it and carry the events.
    ticks = 15
    frames = [dict(phase_event(f"Tick{i}"), afterMs=1000) for i in range(ticks)]
    t0 = lane.start_fake(scenario(new_password(rng), {GAMEFLOW_SESSION: {"delayMs": 3600000}},
                                  frames))
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "FAULT: never connected"
    tl = lane.wait_event(phase_is(f"Tick{ticks - 1}"), tc, ticks + 10.0)
    if tl is None:
        return "FAULT: the events stopped"
    if lane.wait_event(left, tc, 0) is not None:
        return "FAULT: disconnected while the events flowed"
    with lane.cond:
        sessions = sum(1 for t, e in lane.lines if t >= t0 and connected(e))
    if sessions != 1:
        return f"FAULT: {sessions} sessions"
    return "one session, every event delivered"


def fault_region_outage(lane, rng):
    # The region answers 503 for 20 s, then the client is fine.
    t0 = lane.start_fake(scenario(new_password(rng),
                                  {REGION: {"failForMs": REGION_OUTAGE_MS, "failStatus": 503}}))
    th = lane.wait_fake_line(b"healed: ", REGION_OUTAGE_MS / 1000 + 10)
    if th is None:
        return "FAULT: the region never healed"
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "FAULT: never connected after the region healed"
    # The heal is seen by polling the fake's output, a little after it happened.
    if tc < th - 0.2:
        return "FAULT: connected while the region failed"
    return lane.judge("region outage: connected after the region healed", max(0.0, tc - th),
                      REGION_HEAL_LIMIT, "connected after the region healed")


def fault_frozen_at_start(lane, rng):
    # TLS and the WebSocket open, then nothing: no start-up read answered, no frame, no pong.
    t0 = lane.start_fake(dict(scenario(new_password(rng)), hangOnceOpen=True))
    tc = lane.wait_event(connected, t0, RECONNECT_LIMIT)
    if tc is None:
        return "FAULT: never connected"
    tl = lane.wait_event(left, tc, 2 * FROZEN_AT_START_LIMIT)
    if tl is None:
        return "FAULT: stayed connected to the frozen client"
    return lane.judge("frozen from the opening: disconnected after connected", tl - tc,
                      FROZEN_AT_START_LIMIT, "disconnected after connected")


def fault_restart_in_region_fault(lane, rng):
    # The region answers 500; the client is killed 2-6 s after its lockfile appears (while the
    # session waits to ask again, or asks) and a healthy one starts.
    t0 = lane.start_fake(scenario(new_password(rng), {REGION: {"status": 500, "rawBody": ""}}))
    time.sleep(max(0.0, t0 + rng.uniform(2.0, 6.0) - time.monotonic()))
    if lane.wait_event(connected, t0, 0) is not None:
        return "FAULT: connected while the region failed"
    lane.kill_fake()
    t1 = lane.start_fake(scenario(new_password(rng)))
    tc = lane.wait_event(connected, t1, RECONNECT_LIMIT)
    if tc is None:
        return "FAULT: never connected to the restarted client"
    return lane.judge("restarted during a region fault: connected after the new lockfile", tc - t1,
                      RESTART_IN_FAULT_LIMIT, "connected after the new lockfile")


def fault_server_errors(lane, rng):
    routes = {REGION: {"status": 500, "rawBody": ""},
              PHASE: {"status": 503, "rawBody": "busy"},
              "/lol-gameflow/v1/session": {"status": 502}}
    lane.start_fake(scenario(new_password(rng), routes))
    time.sleep(3.0)
    return "5xx answers"


def fault_truncated(lane, rng):
    routes = {REGION: {"rawBody": '{"region":"EU'},
              PHASE: {"rawBody": ""},
              "/lol-gameflow/v1/session": {"rawBody": "<html>oops</html>"}}
    lane.start_fake(scenario(new_password(rng), routes))
    time.sleep(3.0)
    return "truncated and non-JSON answers"


FAULTS = [
    ("kill", fault_kill),
    ("stale-lockfile", fault_stale_lockfile),
    ("garbage-frames", fault_garbage),
    ("server-errors", fault_server_errors),
    ("tls-stall", fault_tls_stall),
    ("close-frame", fault_close_frame),
    ("truncated", fault_truncated),
    ("frozen-client", fault_frozen),
    ("http-stall", fault_http_stall),
    ("oversized-frame", fault_oversized),
    ("invalid-utf8", fault_invalid_utf8),
    ("unanswered-read", fault_unanswered_read),
    ("region-outage", fault_region_outage),
    ("frozen-at-start", fault_frozen_at_start),
    ("region-restart", fault_restart_in_region_fault),
]


def run_lane(lane, cycles, deadline, seed, faults):
    rng = random.Random(seed)
    try:
        t0 = lane.start_fake(scenario(new_password(rng)))
        if lane.wait_event(connected, t0, RECONNECT_LIMIT) is None:
            raise RuntimeError(f"lane {lane.index}: the probe never connected to the first fake")
        time.sleep(0.5)
        lane.start_figures = lane.figures()
        for cycle in range(cycles):
            if time.monotonic() > deadline:
                break
            name, episode = faults[(cycle + lane.index) % len(faults)]
            lane.kill_fake()
            note = episode(lane, rng)
            lane.kill_fake()
            t0 = lane.start_fake(scenario(new_password(rng)))
            t1 = lane.wait_event(connected, t0, RECONNECT_LIMIT)
            lane.results.append((name, None if t1 is None else t1 - t0, note))
            lane.check_probe(f"after cycle {cycle + 1} ({name})")
        time.sleep(0.5)
        if lane.probe.poll() is None:
            lane.end_figures = lane.figures()
    finally:
        lane.kill_fake()


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(p / 100 * len(ordered) + 0.5)) - 1))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--cycles", type=int, default=200)
    ap.add_argument("--lanes", type=int, default=1)
    ap.add_argument("--max-seconds", type=float, default=0)
    ap.add_argument("--work", default="")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--faults", default="", help="comma-separated fault names (default: every one)")
    opts = ap.parse_args()
    names = [n for n in opts.faults.split(",") if n]
    unknown = sorted(set(names) - {n for n, _ in FAULTS})
    if unknown:
        sys.exit(f"soak: unknown fault {', '.join(unknown)}; known: {', '.join(n for n, _ in FAULTS)}")
    faults = [f for f in FAULTS if not names or f[0] in names]
    build = pathlib.Path(opts.build).resolve()
    work = pathlib.Path(opts.work or build / "soak").resolve()
    work.mkdir(parents=True, exist_ok=True)
    certs = work / "certs"
    for tool in ("lcu-probe", "lark-fake-league-client"):
        if not (build / "tools" / tool).exists():
            sys.exit(f"soak: {build / 'tools' / tool} is missing; build it first")
    max_seconds = opts.max_seconds or 60 + opts.cycles * 25 / max(1, opts.lanes)
    started = time.monotonic()
    deadline = started + max_seconds

    # The first fake makes the certificates that every later one reuses and the probes trust.
    lanes = [Lane(i + 1, build, work, certs) for i in range(opts.lanes)]
    lanes[0].start_fake(scenario("warm-up"))
    lanes[0].kill_fake()
    per_lane = [opts.cycles // opts.lanes + (1 if i < opts.cycles % opts.lanes else 0)
                for i in range(opts.lanes)]
    errors = []
    threads = []
    for lane, count in zip(lanes, per_lane):
        lane.start_probe()

        def body(lane=lane, count=count):
            try:
                run_lane(lane, count, deadline, opts.seed * 100 + lane.index, faults)
            except Exception as e:  # reported below; the other lanes go on
                errors.append(str(e))
        threads.append(threading.Thread(target=body))
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for lane in lanes:
        if lane.probe.poll() is None:
            lane.probe.send_signal(signal.SIGTERM)
            try:
                lane.probe.wait(timeout=10)
            except subprocess.TimeoutExpired:
                lane.probe.kill()
                lane.crashes.append(f"lane {lane.index}: probe did not stop on SIGTERM")
            if lane.probe.returncode not in (0, None):
                lane.crashes.append(f"lane {lane.index}: probe ended with {lane.probe.returncode} on SIGTERM")
        else:
            lane.check_probe("at the end")

    elapsed = time.monotonic() - started
    results = [r for lane in lanes for r in lane.results]
    times = [t for _, t, _ in results if t is not None]
    ok = len(times)
    print(f"soak: {len(results)} cycles of {opts.cycles} in {opts.lanes} lane(s), {elapsed:.0f} s"
          + (" (stopped at the time bound)" if len(results) < opts.cycles else ""))
    if results:
        print(f"reconnect success: {ok}/{len(results)} ({100.0 * ok / len(results):.1f}%)")
    if times:
        print(f"reconnect time: median {statistics.median(times):.2f} s, "
              f"p99 {percentile(times, 99):.2f} s, max {max(times):.2f} s")
    print(f"{'fault':16} {'cycles':>6} {'ok':>4} {'median s':>9} {'max s':>7}  what the link did")
    for name, _ in FAULTS:
        rows = [r for r in results if r[0] == name]
        if not rows:
            continue
        ts = [t for _, t, _ in rows if t is not None]
        notes = sorted({n for _, _, n in rows})
        print(f"{name:16} {len(rows):6} {len(ts):4} "
              f"{statistics.median(ts) if ts else float('nan'):9.2f} "
              f"{max(ts) if ts else float('nan'):7.2f}  {'; '.join(notes)}")
    for name in sorted({n for lane in lanes for n in lane.measures}):
        values = [v for lane in lanes for v in lane.measures.get(name, [])]
        print(f"{name}: median {statistics.median(values):.2f} s, max {max(values):.2f} s "
              f"({len(values)} episodes)")
    for lane in lanes:
        s, e = lane.start_figures, lane.end_figures
        if s and e:
            print(f"lane {lane.index} probe: resident memory {s[0]} kB at the start, {e[0]} kB at the "
                  f"end; open file descriptors {s[1]} at the start, {e[1]} at the end")
    crashes = [c for lane in lanes for c in lane.crashes]
    print(f"crashes: {len(crashes)}")
    for c in crashes:
        print("  " + c)
    for e in errors:
        print("error: " + e)
    faults_seen = [n for _, _, n in results if "FAULT" in n]
    failed = crashes or errors or ok < len(results) or faults_seen
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
