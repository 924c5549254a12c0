// Browser tests against the production build: builds the two test scripts (the
// fake host and the format table), serves web/dist on 127.0.0.1 with the
// application's policy, and runs every *.e2e.ts with Vitest in Node, which
// drives Debian's Chromium through playwright-core.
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

const server = await startStaticServer(dist);
process.env.LARK_E2E_URL = server.url;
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
}
process.exit(failed ? 1 : 0);
