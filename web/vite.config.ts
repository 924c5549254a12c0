import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { buildOutputCheckPlugin, chunkFileName, licenceNoticesPlugin } from './tools/build-plugins.js';

const here = fileURLToPath(new URL('.', import.meta.url));
// LARK_WEB_OUT_DIR (relative to web/) puts a build with other origins beside the normal one.
const outDir = `${here}${process.env.LARK_WEB_OUT_DIR ?? 'dist'}`;

// The page lives in theme/; everything else is imported from the sibling folders.
// File names are fixed (no content hashes): the host embeds exactly these files.
export default defineConfig({
  root: `${here}theme`,
  base: '/',
  plugins: [react(), licenceNoticesPlugin(here), buildOutputCheckPlugin(outDir)],
  define: {
    __LARK_SERVER_ORIGIN__: JSON.stringify(process.env.LARK_SERVER_ORIGIN ?? 'https://api.larkspiral.invalid'),
    __LARK_STATIC_ORIGIN__: JSON.stringify(process.env.LARK_STATIC_ORIGIN ?? 'https://ddragon.leagueoflegends.com'),
  },
  build: {
    outDir,
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index.js',
        chunkFileNames: (chunk) => chunkFileName(chunk.facadeModuleId, chunk.name),
        assetFileNames: (asset) => (asset.names.some((n) => n.endsWith('.css')) ? 'assets/index.css' : 'assets/[name][extname]'),
      },
    },
  },
  test: {
    root: here,
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    // Generous: CI may run on two loaded cores; the heaviest tests sweep full generated bundles.
    testTimeout: 30000,
    setupFiles: ['test-support/vitest-setup.ts'],
    benchmark: {
      include: ['**/*.bench.ts'],
      exclude: ['node_modules/**', 'dist/**'],
    },
  },
});
