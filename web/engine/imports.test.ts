import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const here = fileURLToPath(new URL('.', import.meta.url));

/** The engine's modules (tests and benchmarks left out) with the sibling modules each imports. */
function importGraph(): Map<string, string[]> {
  const modules = readdirSync(here).filter((name) => /^[\w-]+\.ts$/.test(name));
  const graph = new Map<string, string[]>();
  for (const name of modules) {
    const text = readFileSync(`${here}${name}`, 'utf8');
    // Type-only imports count too: they tie the files together just the same.
    const targets = [...text.matchAll(/\bfrom\s+'\.\/([\w-]+)'/g)].map((m) => `${m[1]}.ts`);
    graph.set(name, [...new Set(targets)].filter((target) => modules.includes(target)));
  }
  return graph;
}

/** Every module path that leads back to where it started, as "a -> b -> a". */
function circles(graph: Map<string, string[]>): string[] {
  const found: string[] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (name: string) => {
    const at = path.indexOf(name);
    if (at >= 0) {
      found.push([...path.slice(at), name].join(' -> '));
      return;
    }
    if (done.has(name)) return;
    path.push(name);
    for (const next of graph.get(name) ?? []) visit(next);
    path.pop();
    done.add(name);
  };
  for (const name of graph.keys()) visit(name);
  return found;
}

describe('engine imports', () => {
  it('finds a circle when there is one', () => {
    const graph = new Map([
      ['setup.ts', ['items.ts', 'types.ts']],
      ['items.ts', ['setup.ts']],
      ['types.ts', []],
    ]);
    expect(circles(graph)).toEqual(['setup.ts -> items.ts -> setup.ts']);
  });

  it('run one way: no module imports itself through others', () => {
    const graph = importGraph();
    expect(graph.get('setup.ts')).toContain('items.ts'); // the reader sees the imports at all
    expect(circles(graph)).toEqual([]);
  });
});
