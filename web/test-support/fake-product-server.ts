// A stand-in for the product server, for browser tests and the full-stack run: Node's http on
// 127.0.0.1, CORS on every answer (preflights included), answers scripted per route, and a log of
// every request it received. Statistics bundles are served as gzip bytes with their SHA-256
// (`gzipBundle`).
//
//   const server = await startFakeProductServer();            // or { port: 47615 }
//   server.route('GET', '/v1/profile/:puuid', (req) => json(200, profileOf(req.params.puuid)));
//   server.reply('GET', '/v1/me', json(401, errorBody('UNAUTHENTICATED')), json(200, me));
//   ... server.requests, server.requestsTo('GET', '/v1/me') ...
//   await server.close();
import { createHash } from 'node:crypto';
import { createServer, type IncomingHttpHeaders, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { gzipSync } from 'node:zlib';

export type FakeMethod = 'GET' | 'POST' | 'PATCH' | 'DELETE' | 'PUT' | 'OPTIONS';

export interface FakeRequest {
  readonly method: string;
  /** The path as it arrived, still percent-encoded, without the query. */
  readonly path: string;
  /** The query text after "?" as it arrived ("" when none; the "?" alone also gives ""). */
  readonly rawQuery: string;
  readonly query: URLSearchParams;
  /** The `:name` segments of the matched route, percent-decoded. */
  readonly params: Readonly<Record<string, string>>;
  readonly headers: IncomingHttpHeaders;
  /** The body as UTF-8 text ("" when none). */
  readonly body: string;
  /** The body parsed as JSON; undefined when empty or not JSON. */
  readonly json: unknown;
}

export interface FakeAnswer {
  readonly status?: number;
  /** Sent as JSON text with Content-Type "application/json". */
  readonly json?: unknown;
  readonly text?: string;
  readonly bytes?: Uint8Array;
  readonly headers?: Readonly<Record<string, string>>;
  /** Drops the connection without an answer, as an unreachable server would look to the page. */
  readonly hangUp?: boolean;
}

export type FakeRouteHandler = (request: FakeRequest) => FakeAnswer | Promise<FakeAnswer>;

export interface FakeProductServer {
  /** "http://127.0.0.1:<port>", the value to build the page's server origin from. */
  readonly origin: string;
  readonly port: number;
  /** Every request except CORS preflights, in arrival order. */
  readonly requests: FakeRequest[];
  /** Answers `method` on `path` ("/v1/profile/:puuid" style); a later route for the same pair wins. Returns its removal. */
  route(method: FakeMethod, path: string, handler: FakeRouteHandler): () => void;
  /** Scripted answers, one per request in order; the last one keeps answering. */
  reply(method: FakeMethod, path: string, ...answers: FakeAnswer[]): () => void;
  requestsTo(method: FakeMethod, path: string): FakeRequest[];
  /**
   * Answers a request in this process, through the same routes and log, without a socket: a fetch
   * for unit tests (fake timers included). A hang-up rejects as fetch does; no CORS preflight.
   */
  readonly fetch: (url: string, init?: RequestInit) => Promise<Response>;
  clearLog(): void;
  close(): Promise<void>;
}

export interface FakeProductServerOptions {
  /** 0 (the default) picks a free port. */
  readonly port?: number;
}

export const json = (status: number, value: unknown): FakeAnswer => ({ status, json: value });

/** The server's error body. */
export const errorBody = (code: string, message = code) => ({ error: { code, message } });

/** A statistics bundle file as the server publishes it: gzip of the JSON text, and its SHA-256 in lower-case hex. */
export function gzipBundle(content: unknown): { bytes: Buffer; sha256: string } {
  const text = typeof content === 'string' ? content : JSON.stringify(content);
  const bytes = gzipSync(Buffer.from(text, 'utf8'));
  return { bytes, sha256: createHash('sha256').update(bytes).digest('hex') };
}

const CORS: Readonly<Record<string, string>> = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, PATCH, PUT, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type',
  'Access-Control-Max-Age': '600',
};

interface Route {
  readonly method: string;
  readonly segments: readonly string[];
  readonly handler: FakeRouteHandler;
}

const segmentsOf = (path: string) => path.split('/');

/** The decoded `:name` values when `path` fits `route`, else null. */
function matchRoute(route: Route, method: string, path: string): Record<string, string> | null {
  if (route.method !== method) return null;
  const parts = segmentsOf(path);
  if (parts.length !== route.segments.length) return null;
  const params: Record<string, string> = {};
  for (const [i, want] of route.segments.entries()) {
    const got = parts[i]!;
    if (want.startsWith(':')) {
      if (got === '') return null;
      try {
        params[want.slice(1)] = decodeURIComponent(got);
      } catch {
        return null;
      }
    } else if (want !== got) {
      return null;
    }
  }
  return params;
}

function send(response: ServerResponse, answer: FakeAnswer): void {
  if (answer.hangUp) {
    response.socket?.destroy();
    return;
  }
  const headers: Record<string, string> = { ...CORS, 'Cache-Control': 'no-store' };
  let body: Uint8Array | string = '';
  if (answer.bytes !== undefined) {
    body = answer.bytes;
    headers['Content-Type'] = 'application/octet-stream';
  } else if (answer.text !== undefined) {
    body = answer.text;
    headers['Content-Type'] = 'text/plain; charset=utf-8';
  } else if (answer.json !== undefined) {
    body = JSON.stringify(answer.json);
    headers['Content-Type'] = 'application/json';
  }
  Object.assign(headers, answer.headers);
  response.writeHead(answer.status ?? 200, headers);
  response.end(body);
}

function parseJson(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function startFakeProductServer(options: FakeProductServerOptions = {}): Promise<FakeProductServer> {
  const routes: Route[] = [];
  const requests: FakeRequest[] = [];

  /** The answer to one request, logging it; null for a preflight the routes do not claim. */
  const answer = async (method: string, raw: string, headers: IncomingHttpHeaders, body: string): Promise<FakeAnswer | null> => {
    const at = raw.indexOf('?');
    const path = at < 0 ? raw : raw.slice(0, at);
    const rawQuery = at < 0 ? '' : raw.slice(at + 1);
    const found = [...routes]
      .reverse()
      .map((route) => ({ route, params: matchRoute(route, method, path) }))
      .find((m) => m.params !== null);
    if (method === 'OPTIONS' && !found) return null;
    const request: FakeRequest = {
      method,
      path,
      rawQuery,
      query: new URLSearchParams(rawQuery),
      params: found?.params ?? {},
      headers,
      body,
      json: parseJson(body),
    };
    requests.push(request);
    if (!found) return json(404, errorBody('NOT_FOUND', `no route for ${method} ${path}`));
    try {
      return await found.route.handler(request);
    } catch (error) {
      return json(500, errorBody('INTERNAL', String(error)));
    }
  };

  const server = createServer((incoming, response) => {
    const chunks: Buffer[] = [];
    incoming.on('data', (chunk: Buffer) => chunks.push(chunk));
    incoming.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      void answer(incoming.method ?? 'GET', incoming.url ?? '/', incoming.headers, body).then((a) =>
        send(response, a ?? { status: 204 }),
      );
    });
  });

  const inProcessFetch = async (url: string, init: RequestInit = {}): Promise<Response> => {
    const { origin } = new URL(url);
    const headers: IncomingHttpHeaders = {};
    new Headers(init.headers).forEach((value, key) => {
      headers[key] = value;
    });
    const body = typeof init.body === 'string' ? init.body : '';
    const a = (await answer(init.method ?? 'GET', url.slice(origin.length) || '/', headers, body)) ?? { status: 204 };
    if (a.hangUp) throw new TypeError('fetch failed');
    const out = new Headers(CORS);
    let content: BodyInit | null = null;
    if (a.bytes !== undefined) content = new Uint8Array(a.bytes);
    else if (a.text !== undefined) content = a.text;
    else if (a.json !== undefined) {
      content = JSON.stringify(a.json);
      out.set('Content-Type', 'application/json');
    }
    for (const [key, value] of Object.entries(a.headers ?? {})) out.set(key, value);
    const status = a.status ?? 200;
    return new Response(status === 204 || status === 304 ? null : content, { status, headers: out });
  };

  const route = (method: FakeMethod, path: string, handler: FakeRouteHandler) => {
    const entry: Route = { method, segments: segmentsOf(path), handler };
    routes.push(entry);
    return () => {
      const i = routes.indexOf(entry);
      if (i >= 0) routes.splice(i, 1);
    };
  };

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', () => {
      const { port } = server.address() as AddressInfo;
      resolve({
        origin: `http://127.0.0.1:${port}`,
        port,
        requests,
        route,
        reply: (method, path, ...answers) => {
          if (answers.length === 0) throw new Error('reply needs at least one answer');
          let next = 0;
          return route(method, path, () => answers[Math.min(next++, answers.length - 1)]!);
        },
        requestsTo: (method, path) => {
          const pattern: Route = { method, segments: segmentsOf(path), handler: () => ({}) };
          return requests.filter((r) => matchRoute(pattern, r.method, r.path) !== null);
        },
        clearLog: () => void requests.splice(0),
        fetch: inProcessFetch,
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
