// Browser tests against the production build: builds the two test scripts (the
// fake host and the format table), serves web/dist on 127.0.0.1 with the
// application's policy, and runs every *.e2e.ts with Vitest in Node, which
// drives Debian's Chromium through playwright-core. A second build of the same
// sources, whose product server is the fake one on a fixed loopback port, is
// served beside it for the tests that talk to a server (web/dist stays the
// production build with its nine files).
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { startVitest } from 'vitest/node';
import { SERVER_ORIGIN, STATIC_ORIGIN, startStaticServer } from './static-server.mjs';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const dist = resolve(web, 'dist');
const results = resolve(web, 'test-results');
const scripts = resolve(results, 'scripts');

if (!existsSync(resolve(dist, 'index.html'))) {
  console.error('web/dist is missing: run "npm run build" first.');
  process.exit(1);
}
mkdirSync(scripts, { recursive: true });

async function buildScript(entry, name, fileName) {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: web,
    build: {
      outDir: scripts,
      emptyOutDir: false,
      minify: false,
      copyPublicDir: false,
      lib: { entry: resolve(web, entry), formats: ['iife'], name, fileName: () => fileName },
    },
  });
  return resolve(scripts, fileName);
}

const fakeHostScript = await buildScript('test-support/fake-host-init.ts', 'LarkFakeHost', 'fake-host.js');
const formatScript = await buildScript('i18n/format.cases.ts', 'LarkFormatCases', 'format-cases.js');

// The tests start the fake product server on this port themselves.
const FAKE_SERVER_PORT = Number(process.env.LARK_E2E_FAKE_SERVER_PORT ?? 47615);
const fakeServerOrigin = `http://127.0.0.1:${FAKE_SERVER_PORT}`;
const serverDist = resolve(results, 'dist-fake-server');

async function buildAgainstFakeServer() {
  const before = process.env.LARK_SERVER_ORIGIN;
  process.env.LARK_SERVER_ORIGIN = fakeServerOrigin;
  try {
    await build({
      configFile: resolve(web, 'vite.config.ts'),
      logLevel: 'warn',
      build: { outDir: serverDist, emptyOutDir: true },
    });
  } finally {
    if (before === undefined) delete process.env.LARK_SERVER_ORIGIN;
    else process.env.LARK_SERVER_ORIGIN = before;
  }
}
await buildAgainstFakeServer();

const server = await startStaticServer(dist);
const serverBuild = await startStaticServer(serverDist, { serverOrigin: fakeServerOrigin });
process.env.LARK_E2E_URL = server.url;
process.env.LARK_E2E_SERVER_BUILD_URL = serverBuild.url;
process.env.LARK_E2E_FAKE_SERVER_PORT = String(FAKE_SERVER_PORT);
process.env.LARK_E2E_FAKE_HOST = fakeHostScript;
process.env.LARK_E2E_FORMATS = formatScript;
process.env.LARK_E2E_RESULTS = results;
// The service origins compiled into the page, which the tests send to their stand-ins.
process.env.LARK_E2E_SERVER_ORIGIN = SERVER_ORIGIN;
process.env.LARK_E2E_STATIC_ORIGIN = STATIC_ORIGIN;

let failed = true;
try {
  const vitest = await startVitest(
    'test',
    process.argv.slice(2),
    {
      config: false,
      root: web,
      include: ['**/*.e2e.ts'],
      exclude: ['node_modules/**', 'dist/**'],
      environment: 'node',
      testTimeout: 60_000,
      hookTimeout: 60_000,
      fileParallelism: false,
      watch: false,
    },
  );
  const files = vitest?.state.getFiles() ?? [];
  failed = !vitest || files.length === 0 || files.some((f) => f.result?.state !== 'pass');
  await vitest?.close();
} finally {
  await server.close();
  await serverBuild.close();
}
process.exit(failed ? 1 : 0);
