import { describe, expect, it } from 'vitest';
import { CATALOGUE, makeTranslator } from './translator';

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

describe('catalogue', () => {
  it('holds the same keys and placeholders in both languages, and no stray brace', () => {
    const en = CATALOGUE.en_US as Record<string, string>;
    const es = CATALOGUE.es_ES as Record<string, string>;
    expect(Object.keys(es).sort()).toEqual(Object.keys(en).sort());
    for (const key of Object.keys(en)) {
      expect([key, placeholders(es[key]!)]).toEqual([key, placeholders(en[key]!)]);
      for (const text of [en[key]!, es[key]!]) {
        expect([key, text.replace(/\{[A-Za-z0-9_]+\}/g, '').match(/[{}]/)]).toEqual([key, null]);
      }
    }
  });
});

describe('translator', () => {
  it.each([
    ['en_US', 'draft.ally', { n: 2 }, 'Ally 2'],
    ['es_ES', 'draft.ally', { n: 2 }, 'Aliado 2'],
    ['en_US', 'draft.ally', undefined, 'Ally {n}'],
    ['en_US', 'queue.450', undefined, 'queue.450'],
    ['en_US', 'setup.shard.9999', undefined, 'setup.shard.9999'],
    ['en_US', 'draft.ally', { n: '{n}', extra: 1 }, 'Ally {n}'],
    ['en_US', 'profile.record', { wins: 3, losses: '{wins}', winrate: 0.5 }, '3W {wins}L (0.5)'],
    ['es_ES', 'setup.importedRunes', { name: 'Larkspiral Ahri' }, 'Página «Larkspiral Ahri» lista en el cliente.'],
    ['en_US', 'setup.importedRunes', { name: 'X' }, 'Page "X" is ready in the client.'],
    ['en_US', 'toString', undefined, 'toString'],
  ] as const)('%s %s %j', (locale, key, params, expected) => {
    expect(makeTranslator(locale)(key, params)).toBe(expected);
  });
});
