// A small static server for the browser tests: serves the production build on
// 127.0.0.1 the way the native host serves its embedded files, with the
// application's content-security policy on pages.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, relative, sep } from 'node:path';

// The same defaults as the build (vite.config.ts); both read the same settings.
export const SERVER_ORIGIN = process.env.LARK_SERVER_ORIGIN ?? 'https://api.larkspiral.invalid';
export const STATIC_ORIGIN = process.env.LARK_STATIC_ORIGIN ?? 'https://ddragon.leagueoflegends.com';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

function listFiles(dir) {
  return readdirSync(dir).flatMap((entry) => {
    const path = join(dir, entry);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

/** Every file of the build by its "/"-rooted path. */
export function loadFiles(root) {
  const files = new Map();
  for (const path of listFiles(root)) files.set(`/${relative(root, path).split(sep).join('/')}`, readFileSync(path));
  return files;
}

/** "'sha256-…'" of one script's bytes. */
export function scriptHash(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

/** The application's policy with the script hashes of this build. */
export function contentSecurityPolicy(files, serverOrigin = SERVER_ORIGIN, staticOrigin = STATIC_ORIGIN) {
  const hashes = [...files].filter(([path]) => path.endsWith('.js')).map(([, bytes]) => scriptHash(bytes));
  return [
    "default-src 'self'",
    ["script-src 'self'", ...hashes].join(' '),
    "style-src 'self' 'unsafe-inline'",
    `img-src 'self' data: ${staticOrigin}`,
    `connect-src 'self' ipc: http://ipc.localhost ${staticOrigin} ${serverOrigin}`,
    "object-src 'none'",
    "base-uri 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}

/** The host's lookup: exact path, then ".html", then "/index.html" below it, then the page. */
export function resolvePath(files, requestPath) {
  let path = requestPath.endsWith('/') ? requestPath.slice(0, -1) : requestPath;
  try {
    path = decodeURIComponent(path);
  } catch {
    return '/index.html';
  }
  path = path === '' ? 'index.html' : path.replace(/^\//, '');
  const key = `/${path.split(/[/\\]/).filter((part) => part !== '').join('/')}`;
  for (const candidate of [key, `${key}.html`, `${key}/index.html`, '/index.html']) {
    if (files.has(candidate)) return candidate;
  }
  return null;
}

/** `serverOrigin`: the product server's origin the build at `root` was made with. */
export function startStaticServer(root, { serverOrigin = SERVER_ORIGIN } = {}) {
  const files = loadFiles(root);
  const policy = contentSecurityPolicy(files, serverOrigin);
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const path = resolvePath(files, url.pathname);
    if (!path || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(path ? 405 : 404).end();
      return;
    }
    const headers = {
      'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream',
      'Access-Control-Allow-Origin': '*',
      'Cache-Control': 'no-store',
    };
    if (path.endsWith('.html')) headers['Content-Security-Policy'] = policy;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : files.get(path));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, policy, close: () => new Promise((done) => server.close(done)) });
    });
  });
}
