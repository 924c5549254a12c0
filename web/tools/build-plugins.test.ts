import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { EMBEDDED_FILES, checkBuildOutput, licenceNotices } from './build-plugins';

const PAGE = '<!doctype html><html lang="es"><head><script type="module" crossorigin src="/assets/index.js"></script></head><body><div id="root"></div></body></html>';
let dir = '';

function buildFolder(page: string, change?: (d: string) => void): string {
  dir = mkdtempSync(join(tmpdir(), 'lark-dist-'));
  for (const file of EMBEDDED_FILES) {
    mkdirSync(dirname(join(dir, file)), { recursive: true });
    writeFileSync(join(dir, file), file === 'index.html' ? page : 'x');
  }
  change?.(dir);
  return dir;
}

afterEach(() => rmSync(dir, { recursive: true, force: true }));

describe('checkBuildOutput', () => {
  it.each([
    ['the embedded set', PAGE, undefined, []],
    ['an extra chunk', PAGE, (d: string) => writeFileSync(join(d, 'assets/vendor.js'), 'x'), ['unexpected assets/vendor.js']],
    ['a missing binding', PAGE, (d: string) => rmSync(join(d, 'assets/updater.js')), ['missing assets/updater.js']],
    ['an inline script', PAGE.replace('</head>', '<script>1</script></head>'), undefined, ['inline script in index.html']],
    ['a script with src and a body', PAGE.replace('></script>', '>1</script>'), undefined, ['inline script in index.html']],
    ['an inline style', PAGE.replace('</head>', '<style>p{}</style></head>'), undefined, ['inline style element in index.html']],
  ] as const)('%s', (_name, page, change, problems) => {
    expect(checkBuildOutput(buildFolder(page, change))).toEqual(problems);
  });
});

describe('licenceNotices', () => {
  it('lists the production packages with their licences between the fixed head and foot', () => {
    const text = licenceNotices(join(__dirname, '..'));
    const lines = text.split('\n');
    expect(lines.slice(0, 3)).toEqual([
      'Larkspiral \u2014 third-party software',
      'Larkspiral includes the following open-source components, used under their licences.',
      '',
    ]);
    expect(lines).toContain(`react ${require('react/package.json').version} \u2014 MIT`);
    expect(lines.some((l) => l.startsWith('scheduler '))).toBe(true);
    expect(lines.some((l) => l.startsWith('vite '))).toBe(false);
    expect(text.endsWith('producing or managing Riot Games properties.\n')).toBe(true);
  });
});
