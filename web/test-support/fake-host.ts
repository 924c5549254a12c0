// An in-page stand-in for the native host, speaking the same wire form as the real one
// (web/host/PROTOCOL.md): it defines the inside-the-host flag and `__LARK_IPC__` with an invoke key,
// reads each posted call, and answers through `__LARK_BRIDGE__`. Answers can be scripted, deferred
// or failing; calls with a wrong key are dropped without an answer, as the host does.
//
// From Vitest: `installFakeHost()` in a test, `host.uninstall()` after it.
// From Playwright: `node web/tools/build-fake-host.mjs` writes build/web-test/fake-host.js, one
// script that installs the fake host and exposes it as `window.__LARK_FAKE_HOST__`; load it with
// `page.addInitScript({ path })`, then seed the replay with further init scripts
// (`__LARK_FAKE_HOST__.record(event)`) or push live events with `page.evaluate`.

export interface FakeCall {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
  /** The text exactly as the page posted it. */
  raw: string;
}

export type FakeReply = { ok: true; value: unknown } | { ok: false; error: unknown } | 'drop';
export type FakeHandler = (call: FakeCall) => FakeReply | Promise<FakeReply>;

/** A call held back until the test settles it. */
export interface DeferredCall extends FakeCall {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export interface FakeListener {
  event: string;
  handler: number;
  eventId: number;
}

export interface FakeHostOptions {
  /** The host's invoke key; a fresh random one by default. */
  key?: string;
  /** The key the page is given; differs from `key` to simulate a stale or forged key. */
  pageKey?: string;
  /** Make the inside-the-host flag non-writable and non-configurable, as the real host does. */
  sealed?: boolean;
  /** Where dropped calls are reported (the real host writes one line to stderr). */
  log?: (line: string) => void;
}

export interface FakeHost {
  readonly key: string;
  /** Every accepted call, in arrival order. */
  readonly calls: FakeCall[];
  /** Texts dropped without an answer (wrong key or unreadable). */
  readonly dropped: string[];
  callsOf(cmd: string): FakeCall[];
  respond(cmd: string, value: unknown): void;
  fail(cmd: string, error: unknown): void;
  /** Holds every later call of `cmd` until the test settles it through `deferred`. */
  defer(cmd: string): void;
  deferred(cmd?: string): DeferredCall[];
  handle(cmd: string, handler: FakeHandler): void;
  /** Back to the built-in answer for `cmd`. */
  reset(cmd: string): void;
  /** Stores an "lcu-event" payload in the replay buffer without delivering it. */
  record(payload: unknown): void;
  /** Records an "lcu-event" payload and delivers it to every listener of "lcu-event". */
  pushLcuEvent(payload: unknown): void;
  /** Delivers a payload to every listener of `event`, recording nothing. */
  emit(event: string, payload: unknown): void;
  replayBuffer(): unknown[];
  listeners(event?: string): FakeListener[];
  /** Sends one message on a channel given as its argument text ("__CHANNEL__:<id>") or its id. */
  sendToChannel(channel: unknown, index: number, message: unknown): void;
  closeChannel(channel: unknown, index: number): void;
  /** Lets every queued answer and delivery reach the page. */
  settle(): Promise<void>;
  uninstall(): void;
}

interface HostGlobals {
  __LARK_INSIDE_HOST__?: boolean;
  __LARK_IPC__?: { readonly key: string; post(text: string): void };
  __LARK_BRIDGE__?: {
    answer(id: number, ok: boolean, value: unknown): void;
    callback(callbackId: number, value: unknown): void;
  };
}

const LCU_EVENT = 'lcu-event';

function randomKey(): string {
  const bytes = new Uint8Array(32);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Values cross the wire as JSON, so the page must never share an object with the fake.
function overWire<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function channelIdOf(channel: unknown): number {
  if (typeof channel === 'number') return channel;
  const match = typeof channel === 'string' ? /^__CHANNEL__:(\d+)$/.exec(channel) : null;
  if (!match) throw new Error(`not a channel reference: ${String(channel)}`);
  return Number(match[1]);
}

export function installFakeHost(options: FakeHostOptions = {}): FakeHost {
  const page = globalThis as unknown as HostGlobals;
  const key = options.key ?? randomKey();
  const pageKey = options.pageKey ?? key;
  const log = options.log ?? (() => {});

  const calls: FakeCall[] = [];
  const dropped: string[] = [];
  const scripted = new Map<string, FakeHandler>();
  const deferred: DeferredCall[] = [];
  const deferredCommands = new Set<string>();
  const listeners: FakeListener[] = [];
  let replay: unknown[] = [];
  let lastEventId = 0;
  let installed = true;

  // The real host reaches the page from a later turn of its main loop; a microtask keeps that
  // "later" while staying in order with other answers and deliveries.
  const toPage = (fn: (bridge: NonNullable<HostGlobals['__LARK_BRIDGE__']>) => void): void => {
    queueMicrotask(() => {
      const bridge = page.__LARK_BRIDGE__;
      if (installed && bridge) fn(bridge);
    });
  };
  const answer = (id: number, ok: boolean, value: unknown): void =>
    toPage((bridge) => bridge.answer(id, ok, overWire(value ?? null)));
  const callback = (handler: number, value: unknown): void =>
    toPage((bridge) => bridge.callback(handler, overWire(value)));

  const builtIn = (call: FakeCall): FakeReply => {
    switch (call.cmd) {
      case 'plugin:event|listen': {
        lastEventId += 1;
        listeners.push({ event: String(call.args.event), handler: Number(call.args.handler), eventId: lastEventId });
        return { ok: true, value: lastEventId };
      }
      case 'plugin:event|unlisten': {
        const at = listeners.findIndex((l) => l.event === call.args.event && l.eventId === call.args.eventId);
        if (at >= 0) listeners.splice(at, 1);
        return { ok: true, value: null };
      }
      case 'lcu_replay':
        return { ok: true, value: replay };
      // A host with no League client and nothing stored.
      case 'lcu_local_identity':
      case 'lcu_import_runes':
      case 'lcu_import_items':
        return { ok: false, error: 'not_connected' };
      case 'set_close_to_tray':
      case 'set_tray_labels':
      case 'session_load':
      case 'session_store':
      case 'session_clear':
      case 'live_own_items':
      case 'plugin:autostart|enable':
      case 'plugin:autostart|disable':
      case 'plugin:updater|check':
      case 'plugin:process|restart':
        return { ok: true, value: null };
      case 'plugin:autostart|is_enabled':
        return { ok: true, value: false };
      default:
        return { ok: false, error: `Command ${call.cmd} not found` };
    }
  };

  const reply = (call: FakeCall, result: FakeReply): void => {
    if (result === 'drop') return;
    if (result.ok) answer(call.id, true, result.value);
    else answer(call.id, false, result.error);
  };

  const receive = (text: string): void => {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      dropped.push(text);
      return;
    }
    if (!isRecord(message) || typeof message.id !== 'number' || typeof message.cmd !== 'string') {
      dropped.push(text);
      return;
    }
    if (message.key !== key) {
      dropped.push(text);
      log(`dropped a call with the wrong invoke key: ${String(message.key)}`);
      return;
    }
    const call: FakeCall = {
      id: message.id,
      cmd: message.cmd,
      args: isRecord(message.args) ? message.args : {},
      raw: text,
    };
    calls.push(call);
    if (deferredCommands.has(call.cmd)) {
      let settled = false;
      const once = (fn: () => void) => () => {
        if (settled) return;
        settled = true;
        deferred.splice(deferred.indexOf(entry), 1);
        fn();
      };
      const entry: DeferredCall = {
        ...call,
        resolve: (value) => once(() => answer(call.id, true, value))(),
        reject: (error) => once(() => answer(call.id, false, error))(),
      };
      deferred.push(entry);
      return;
    }
    const handler = scripted.get(call.cmd) ?? builtIn;
    Promise.resolve()
      .then(() => handler(call))
      .then(
        (result) => reply(call, result),
        (error: unknown) => answer(call.id, false, error instanceof Error ? error.message : error),
      );
  };

  const deliver = (event: string, payload: unknown): void => {
    for (const l of listeners.filter((x) => x.event === event)) {
      callback(l.handler, { event, id: l.eventId, payload });
    }
  };

  const record = (payload: unknown): void => {
    const value = overWire(payload);
    if (!isRecord(value)) return;
    if (value.kind === 'status' && value.status !== 'connected') replay = [];
    replay = replay.filter((e) => !isRecord(e) || e.kind !== value.kind);
    replay.push(value);
  };

  const flag: PropertyDescriptor = options.sealed
    ? { value: true, writable: false, configurable: false, enumerable: true }
    : { value: true, writable: true, configurable: true, enumerable: true };
  Object.defineProperty(page, '__LARK_INSIDE_HOST__', flag);
  page.__LARK_IPC__ = Object.freeze({
    key: pageKey,
    post(text: string) {
      receive(text);
    },
  });

  return {
    key,
    calls,
    dropped,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    respond: (cmd, value) => scripted.set(cmd, () => ({ ok: true, value })),
    fail: (cmd, error) => scripted.set(cmd, () => ({ ok: false, error })),
    defer: (cmd) => void deferredCommands.add(cmd),
    deferred: (cmd) => deferred.filter((d) => cmd === undefined || d.cmd === cmd),
    handle: (cmd, handler) => scripted.set(cmd, handler),
    reset: (cmd) => {
      scripted.delete(cmd);
      deferredCommands.delete(cmd);
    },
    record,
    pushLcuEvent: (payload) => {
      record(payload);
      deliver(LCU_EVENT, payload);
    },
    emit: deliver,
    replayBuffer: () => overWire(replay),
    listeners: (event) => listeners.filter((l) => event === undefined || l.event === event),
    sendToChannel: (channel, index, message) => callback(channelIdOf(channel), { index, message }),
    closeChannel: (channel, index) => callback(channelIdOf(channel), { index, end: true }),
    settle: () => new Promise((resolve) => setTimeout(resolve, 0)),
    uninstall: () => {
      installed = false;
      if (!options.sealed) delete page.__LARK_INSIDE_HOST__;
      delete page.__LARK_IPC__;
    },
  };
}
