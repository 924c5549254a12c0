// Builds the fake host kit into one classic script for Playwright's init script.
// Usage: node tools/build-fake-host.mjs [output file]   (default: <repo>/build/web-test/fake-host.js)
import { build } from 'vite';
import { basename, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const output = resolve(process.argv[2] ?? resolve(web, '../build/web-test/fake-host.js'));

await build({
  configFile: false,
  logLevel: 'warn',
  root: web,
  build: {
    outDir: dirname(output),
    emptyOutDir: false,
    minify: false,
    copyPublicDir: false,
    lib: {
      entry: resolve(web, 'test-support/fake-host-init.ts'),
      formats: ['iife'],
      name: 'LarkFakeHost',
      fileName: () => basename(output),
    },
  },
});
console.log(output);
