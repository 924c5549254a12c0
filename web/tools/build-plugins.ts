// Build steps of the interface: the licence notices generated from the build's
// own package lists, and the check that the build emits exactly the files the
// native host embeds.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import type { Plugin } from 'vite';

/** Every file the host embeds, by path inside the build folder. */
export const EMBEDDED_FILES = [
  'index.html',
  'assets/index.js',
  'assets/index.css',
  'assets/GameView.js',
  'assets/PostgameView.js',
  'assets/autostart.js',
  'assets/updater.js',
  'assets/process.js',
  'THIRD_PARTY_NOTICES.txt',
] as const;

/** Stable names of the lazily loaded chunks, by the folder of their entry module. */
export function chunkFileName(facadeModuleId: string | null, name: string): string {
  const id = (facadeModuleId ?? '').split(sep).join('/');
  if (id.includes('/views/game/')) return 'assets/GameView.js';
  if (id.includes('/views/postgame/')) return 'assets/PostgameView.js';
  const binding = /\/host\/bindings\/(autostart|updater|process)\.ts$/.exec(id);
  if (binding) return `assets/${binding[1]}.js`;
  return `assets/${name}.js`; // anything else is caught by the output check
}

const LEGAL_FIRST_SENTENCE =
  "Larkspiral isn't endorsed by Riot Games and doesn't reflect the views or opinions of Riot Games or anyone officially involved in producing or managing Riot Games properties.";

interface PackageJson {
  name?: string;
  version?: string;
  license?: unknown;
  licenses?: unknown;
  dependencies?: Record<string, string>;
  optionalDependencies?: Record<string, string>;
}

function readJson<T>(path: string): T {
  return JSON.parse(readFileSync(path, 'utf8')) as T;
}

function licenceOf(pkg: PackageJson): string {
  if (typeof pkg.license === 'string') return pkg.license;
  const legacy = Array.isArray(pkg.licenses) ? pkg.licenses : pkg.license ? [pkg.license] : [];
  const types = legacy.map((l) => (typeof l === 'object' && l && 'type' in l ? String(l.type) : String(l)));
  return types.length > 0 ? types.join(' OR ') : 'UNKNOWN';
}

/** Finds a dependency the way Node does: nested node_modules first, then upward. */
function resolvePackageDir(fromDir: string, name: string, webDir: string): string | null {
  const root = resolve(webDir);
  let dir = resolve(fromDir);
  for (;;) {
    const candidate = join(dir, 'node_modules', name);
    if (existsSync(join(candidate, 'package.json'))) return candidate;
    if (dir === root) return null;
    const parent = join(dir, '..');
    const up = parent.endsWith(`${sep}node_modules`) ? join(parent, '..') : parent;
    if (up === dir || !up.startsWith(root)) return null;
    dir = up;
  }
}

/** The production dependencies of the web package, transitively, with versions and licences. */
export function productionPackages(webDir: string): Map<string, { versions: Set<string>; licence: string }> {
  const found = new Map<string, { versions: Set<string>; licence: string }>();
  const seen = new Set<string>();
  const visit = (dir: string) => {
    const pkg = readJson<PackageJson>(join(dir, 'package.json'));
    for (const name of Object.keys({ ...pkg.dependencies, ...pkg.optionalDependencies })) {
      const depDir = resolvePackageDir(dir, name, webDir);
      if (!depDir || seen.has(depDir)) continue;
      seen.add(depDir);
      const dep = readJson<PackageJson>(join(depDir, 'package.json'));
      const entry = found.get(name) ?? { versions: new Set<string>(), licence: licenceOf(dep) };
      entry.versions.add(dep.version ?? '?');
      found.set(name, entry);
      visit(depDir);
    }
  };
  visit(webDir);
  return found;
}

function compareNames(a: string, b: string): number {
  const scopedA = a.startsWith('@');
  const scopedB = b.startsWith('@');
  if (scopedA !== scopedB) return scopedA ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Installed Debian versions of the given packages, in one query; packages not installed are left out. */
function debianVersions(packages: readonly string[]): Map<string, string> {
  let out: string;
  try {
    out = execFileSync('dpkg-query', ['-W', '-f=${Package} ${Version}\\n', ...packages], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
  } catch (error) {
    // dpkg-query fails as a whole when one package is missing, but still prints the others.
    out = String((error as { stdout?: unknown }).stdout ?? '');
  }
  const versions = new Map<string, string>();
  for (const line of out.split('\n')) {
    const [name, version] = line.split(' ');
    if (name && version) versions.set(name.split(':')[0]!, version);
  }
  return versions;
}

export function licenceNotices(webDir: string): string {
  const web = [...productionPackages(webDir)].sort(([a], [b]) => compareNames(a, b));
  const native = readJson<{ name: string; debian: string; license: string }[]>(join(webDir, 'tools', 'native-packages.json'));
  const versions = debianVersions(native.map((p) => p.debian));
  const lines = [
    'Larkspiral \u2014 third-party software',
    'Larkspiral includes the following open-source components, used under their licences.',
    '',
    `== Interface packages (${web.length}) ==`,
    ...web.map(([name, e]) => `${name} ${[...e.versions].join(', ')} \u2014 ${e.licence}`),
    '',
    `== Native host libraries (${native.length}) ==`,
    ...native.map((p) => `${p.name} ${versions.get(p.debian) ?? 'system'} \u2014 ${p.license}`),
    '',
    LEGAL_FIRST_SENTENCE,
  ];
  return lines.map((line) => `${line}\n`).join('');
}

export function licenceNoticesPlugin(webDir: string): Plugin {
  return {
    name: 'larkspiral-licence-notices',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'THIRD_PARTY_NOTICES.txt', source: licenceNotices(webDir) });
    },
  };
}

function listFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((entry) => {
    const path = join(dir, entry);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

/** Problems with a build folder: missing or extra files, inline script or style in the page. */
export function checkBuildOutput(outDir: string): string[] {
  const problems: string[] = [];
  const files = listFiles(outDir).map((f) => relative(outDir, f).split(sep).join('/')).sort();
  const expected = [...EMBEDDED_FILES].sort();
  for (const f of expected) if (!files.includes(f)) problems.push(`missing ${f}`);
  for (const f of files) if (!expected.includes(f as (typeof EMBEDDED_FILES)[number])) problems.push(`unexpected ${f}`);
  if (files.includes('index.html')) {
    const page = readFileSync(join(outDir, 'index.html'), 'utf8');
    for (const m of page.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script\s*>/gi)) {
      if (!/\bsrc\s*=/.test(m[0].slice(0, m[0].indexOf('>') + 1)) || m[1]!.trim() !== '') problems.push('inline script in index.html');
    }
    if (/<style\b/i.test(page)) problems.push('inline style element in index.html');
  }
  return problems;
}

export function buildOutputCheckPlugin(outDir: string): Plugin {
  return {
    name: 'larkspiral-build-output-check',
    apply: 'build',
    closeBundle() {
      const problems = checkBuildOutput(outDir);
      if (problems.length > 0) {
        throw new Error(`The build no longer emits exactly the embedded files:\n  ${problems.join('\n  ')}`);
      }
    },
  };
}
