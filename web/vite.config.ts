import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

// The page lives in theme/; everything else is imported from the sibling folders.
export default defineConfig({
  root: `${here}theme`,
  base: './',
  plugins: [react()],
  define: {
    __LARK_SERVER_ORIGIN__: JSON.stringify(process.env.LARK_SERVER_ORIGIN ?? 'https://api.larkspiral.invalid'),
    __LARK_STATIC_ORIGIN__: JSON.stringify(process.env.LARK_STATIC_ORIGIN ?? 'https://ddragon.leagueoflegends.com'),
  },
  build: {
    outDir: `${here}dist`,
    emptyOutDir: true,
  },
  test: {
    root: here,
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    benchmark: {
      include: ['**/*.bench.ts'],
      exclude: ['node_modules/**', 'dist/**'],
    },
  },
});
