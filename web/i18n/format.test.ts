import { describe, expect, it } from 'vitest';
import { runFormatCases } from './format.cases';

describe('formats', () => {
  it.each(runFormatCases().map((r) => [`${r.label} (${r.locale})`, r] as const))('%s', (_name, result) => {
    expect(result.actual).toBe(result.expected);
  });
});
