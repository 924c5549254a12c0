import { describe, expect, it } from 'vitest';
import { parseDateText } from './dateText';

describe('parseDateText', () => {
  it.each([
    ['2026-12-13T18:00:00Z', Date.UTC(2026, 11, 13, 18)],
    ['2026-12-13T18:00:00.123456z', Date.UTC(2026, 11, 13, 18, 0, 0, 123)],
    ['2026-12-13 18:00:00+01:00', Date.UTC(2026, 11, 13, 17)],
    ['2026-12-13T18:00-0230', Date.UTC(2026, 11, 13, 20, 30)],
    ['2024-02-29T00:00:00+00', Date.UTC(2024, 1, 29)],
    // Without an offset the time is the local one, as the language defines it.
    ['2026-12-13T18:00:00', new Date(2026, 11, 13, 18).getTime()],
    ['2026-12-13 18:00:00.5', new Date(2026, 11, 13, 18, 0, 0, 500).getTime()],
  ])('reads %s', (text, time) => {
    expect(parseDateText(text)).toBe(time);
  });

  it.each([
    '',
    'soon',
    '2026-12-13',
    '13/12/2026 18:00',
    'Sun Dec 13 2026 18:00:00 GMT+0100',
    '2026-12-13  18:00:00',
    '2026-02-30T10:00:00Z',
    '2025-02-29T10:00:00Z',
    '2026-13-01T10:00:00Z',
    '2026-12-13T24:00:00Z',
    '2026-12-13T18:60:00Z',
    '2026-12-13T18:00:00+25:00',
    '2026-12-13T18:00:00+1',
    ' 2026-12-13T18:00:00Z',
  ])('rejects %j', (text) => {
    expect(parseDateText(text)).toBeNull();
  });
});
