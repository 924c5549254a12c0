// A stand-in for the game's static-data service, serving the real fixtures of one data version
// (tests/fixtures/static) on 127.0.0.1 with CORS: the version list, the four documents of any
// version segment in en_US and es_ES, and a 1x1 picture for every image path. Answers can be
// scripted per path, and every request is logged.
//
//   const service = await startFakeStaticData();
//   service.answer('/api/versions.json', { json: ['lolpatch_7.20', '15.24.1'] });
//   vi.stubGlobal('fetch', service.fetchVia('https://ddragon.example'));
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const FIXTURE_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../tests/fixtures/static');
export const FIXTURE_VERSION = '11.17.1';

// Taken before any test replaces the global one with fetchVia's.
const realFetch = globalThis.fetch;

const DOCUMENTS = new Set(['champion.json', 'item.json', 'runesReforged.json', 'summoner.json']);
const LOCALES = new Set(['en_US', 'es_ES']);

// The smallest valid PNG: one transparent pixel.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

export interface StaticAnswer {
  readonly status?: number;
  readonly json?: unknown;
  readonly text?: string;
  /** Drops the connection without an answer. */
  readonly hangUp?: boolean;
  /** Waits for this before answering. */
  readonly after?: Promise<unknown>;
}

export interface FakeStaticData {
  /** "http://127.0.0.1:<port>" */
  readonly origin: string;
  /** Request paths in arrival order. */
  readonly requests: string[];
  /** Scripts the answer to one exact path until cleared. */
  answer(path: string, answer: StaticAnswer): void;
  clearAnswers(): void;
  /** A fetch that sends requests for `from` (the compiled origin) to this service instead. */
  fetchVia(from: string): typeof fetch;
  close(): Promise<void>;
}

/** One fixture document, parsed. */
export function readFixture(locale: string, name: string): unknown {
  return JSON.parse(readFileSync(resolve(FIXTURE_ROOT, FIXTURE_VERSION, 'data', locale, name), 'utf8'));
}

export interface FakeStaticDataOptions {
  /** 0 (the default) picks a free port. */
  readonly port?: number;
  /** The picture for an image path, instead of the 1x1 pixel. */
  readonly picture?: (path: string) => { readonly type: string; readonly body: Buffer | string };
}

function fixtureAnswer(path: string, options: FakeStaticDataOptions): { status: number; type: string; body: Buffer | string } {
  if (path === '/api/versions.json') {
    return { status: 200, type: 'application/json', body: readFileSync(resolve(FIXTURE_ROOT, 'versions.json')) };
  }
  const parts = path.split('/');
  // /cdn/{version}/data/{locale}/{document}
  if (parts.length === 6 && parts[1] === 'cdn' && parts[3] === 'data' && LOCALES.has(parts[4]!) && DOCUMENTS.has(parts[5]!)) {
    const file = resolve(FIXTURE_ROOT, FIXTURE_VERSION, 'data', parts[4]!, parts[5]!);
    return { status: 200, type: 'application/json', body: readFileSync(file) };
  }
  if (parts[1] === 'cdn' && parts.includes('img')) return { status: 200, ...(options.picture?.(path) ?? { type: 'image/png', body: PIXEL }) };
  return { status: 404, type: 'text/plain', body: 'not found' };
}

export function startFakeStaticData(options: FakeStaticDataOptions = {}): Promise<FakeStaticData> {
  const scripted = new Map<string, StaticAnswer>();
  const requests: string[] = [];
  const server = createServer((request, response) => {
    const path = (request.url ?? '/').split('?')[0]!;
    requests.push(path);
    const cors = { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };
    const script = scripted.get(path);
    void Promise.resolve(script?.after).then(() => {
      if (script?.hangUp) {
        response.socket?.destroy();
        return;
      }
      if (script) {
        const body = script.json !== undefined ? JSON.stringify(script.json) : (script.text ?? '');
        response.writeHead(script.status ?? 200, { ...cors, 'Content-Type': 'application/json' }).end(body);
        return;
      }
      const found = fixtureAnswer(path, options);
      response.writeHead(found.status, { ...cors, 'Content-Type': found.type }).end(found.body);
    });
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
      resolvePromise({
        origin,
        requests,
        answer: (path, answer) => void scripted.set(path, answer),
        clearAnswers: () => scripted.clear(),
        fetchVia: (from) => (input, init) => {
          const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
          return realFetch(url.startsWith(`${from}/`) ? `${origin}${url.slice(from.length)}` : url, init);
        },
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
