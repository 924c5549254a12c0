// The page side of the host bridge. The wire form is written down in PROTOCOL.md; the host's user
// script provides the inside-the-host flag and the post function, and this module provides the
// entry points the host calls back (`__LARK_BRIDGE__.answer` and `.callback`).

export interface HostIpc {
  readonly key: string;
  post(text: string): void;
}

export interface PageBridge {
  answer(id: number, ok: boolean, value: unknown): void;
  callback(callbackId: number, value: unknown): void;
}

declare global {
  var __LARK_INSIDE_HOST__: boolean | undefined;
  var __LARK_IPC__: HostIpc | undefined;
  var __LARK_BRIDGE__: PageBridge | undefined;
}

/** Rejection value of every call made while the page is not inside the host. */
export const NOT_INSIDE_HOST = 'not inside the host';

export type CommandArgs = Record<string, unknown>;

/** What a listener receives for each event the host emits. */
export interface EventDelivery<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type ReleaseListener = () => Promise<void>;

interface PendingCall {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

const pendingCalls = new Map<number, PendingCall>();
const callbacks = new Map<number, (value: unknown) => void>();
let lastCallId = 0;
let lastCallbackId = 0;

/** The flag is read at each use; a missing or false flag means a plain browser. */
export function isInsideHost(): boolean {
  return globalThis.__LARK_INSIDE_HOST__ === true;
}

/** Registers a page callback under a fresh numeric id for the host to call. */
export function registerCallback(fn: (value: unknown) => void): number {
  lastCallbackId += 1;
  callbacks.set(lastCallbackId, fn);
  return lastCallbackId;
}

export function unregisterCallback(id: number): void {
  callbacks.delete(id);
}

/**
 * Calls a host command by name. Resolves to the host's answer and rejects with its error value
 * exactly as the host sent it (an error word or the host's text). Keys whose value is undefined
 * are left out of the arguments; null is kept.
 */
export function invokeCommand<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const ipc = globalThis.__LARK_IPC__;
  if (!isInsideHost() || !ipc) return Promise.reject(NOT_INSIDE_HOST);
  return new Promise<T>((resolve, reject) => {
    lastCallId += 1;
    const id = lastCallId;
    // Channels turn themselves into their text reference through toJSON.
    const text = JSON.stringify({ id, cmd, args, key: ipc.key });
    pendingCalls.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      ipc.post(text);
    } catch (error) {
      pendingCalls.delete(id);
      reject(error);
    }
  });
}

/**
 * Subscribes to a host event for any target. Resolves once the host confirmed, to a release that
 * first drops the page's listener and then tells the host.
 */
export async function listenToEvent<T = unknown>(
  event: string,
  handler: (delivery: EventDelivery<T>) => void,
): Promise<ReleaseListener> {
  const handlerId = registerCallback((value) => handler(value as EventDelivery<T>));
  let eventId: unknown;
  try {
    eventId = await invokeCommand('plugin:event|listen', { event, target: { kind: 'Any' }, handler: handlerId });
  } catch (error) {
    unregisterCallback(handlerId);
    throw error;
  }
  let released = false;
  return async () => {
    if (released) return;
    released = true;
    unregisterCallback(handlerId);
    await invokeCommand('plugin:event|unlisten', { event, eventId });
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

// A handler's own failure must not stop the bridge from handing on the next value.
function callSafely(fn: () => void): void {
  try {
    fn();
  } catch (error) {
    queueMicrotask(() => {
      throw error;
    });
  }
}

/**
 * A progress channel: passed as a command argument, it receives numbered messages from the host
 * and hands them to `onmessage` in index order, whatever order they arrive in. The closing record
 * carries the index the next message would have had; the channel unregisters once every message
 * before it was handed on.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #held = new Map<number, T>();
  #end: number | null = null;
  #closed = false;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    this.id = registerCallback((value) => this.#receive(value));
  }

  get closed(): boolean {
    return this.#closed;
  }

  #receive(value: unknown): void {
    if (this.#closed || !isRecord(value)) return;
    const index = value.index;
    if (typeof index !== 'number' || !Number.isInteger(index) || index < 0) return;
    if (value.end === true) this.#end = index;
    else if ('message' in value && index >= this.#next) this.#held.set(index, value.message as T);
    this.#drain();
  }

  #drain(): void {
    while (this.#held.has(this.#next)) {
      const message = this.#held.get(this.#next) as T;
      this.#held.delete(this.#next);
      this.#next += 1;
      callSafely(() => this.onmessage(message));
    }
    if (this.#end !== null && this.#next >= this.#end) {
      this.#closed = true;
      this.#held.clear();
      unregisterCallback(this.id);
    }
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

const pageBridge: PageBridge = Object.freeze({
  answer(id: number, ok: boolean, value: unknown): void {
    const call = pendingCalls.get(id);
    if (!call) return;
    pendingCalls.delete(id);
    if (ok) call.resolve(value);
    else call.reject(value);
  },
  callback(callbackId: number, value: unknown): void {
    const fn = callbacks.get(callbackId);
    if (fn) callSafely(() => fn(value));
  },
});

globalThis.__LARK_BRIDGE__ = pageBridge;
