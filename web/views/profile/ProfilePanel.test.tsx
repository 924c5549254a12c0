// @vitest-environment jsdom
import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChampionData, ChampionEntry } from '../../data/championData';
import type { Locale } from '../../i18n/locale';
import type { MatchSummary, PoolEntry, Profile, QueueRank } from '../../server/records';
import { profile } from '../../test-support/account-fixtures';
import { renderIn } from '../../test-support/render-i18n';
import { ProfilePanel } from './ProfilePanel';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function entry(id: number, name: string): [number, ChampionEntry] {
  return [
    id,
    {
      id: name,
      key: String(id),
      name,
      title: '',
      tags: [],
      info: { attack: 5, defense: 5, magic: 5, difficulty: 5 },
      image: { full: `${name}.png`, sprite: 'champion0.png', group: 'champion' },
    },
  ];
}

const CHAMPIONS: ChampionData = {
  status: 'ready',
  version: '15.24.1',
  patch: '15.24',
  byId: new Map([entry(103, 'Ahri'), entry(266, 'Aatrox')]),
};

function rank(overrides: Partial<QueueRank>): QueueRank {
  return { queue: 'RANKED_SOLO_5x5', tier: 'GOLD', division: 'II', lp: 40, wins: 10, losses: 5, ...overrides };
}

function poolEntry(championId: number, overrides: Partial<PoolEntry> = {}): PoolEntry {
  return {
    championId,
    role: 'middle',
    games: 20,
    wins: 11,
    smoothedWinrate: 0.52,
    comfort: 0.5,
    masteryLevel: null,
    kda: 3,
    csPerMin: 7,
    damagePerMin: 600,
    visionPerMin: 1,
    rank: 1,
    ...overrides,
  };
}

function match(matchId: string, overrides: Partial<MatchSummary> = {}): MatchSummary {
  return {
    matchId,
    queueId: 420,
    durationS: 1865,
    role: 'MIDDLE',
    championId: 103,
    win: true,
    kills: 7,
    deaths: 2,
    assists: 9,
    gameStart: '2026-12-13T18:30:00Z',
    ...overrides,
  };
}

function show(data: Profile, locale: Locale = 'en_US') {
  const onOpenMatch = vi.fn();
  const onOpenHistory = vi.fn();
  renderIn(
    locale,
    <ProfilePanel profile={data} champions={CHAMPIONS} onOpenMatch={onOpenMatch} onOpenHistory={onOpenHistory} />,
  );
  return { onOpenMatch, onOpenHistory };
}

function boxes() {
  return [...document.querySelectorAll('.profile__ranks > .rank')].map((box) =>
    [...box.children].map((line) => line.textContent),
  );
}

describe('ProfilePanel ranks', () => {
  it('shows both queues unranked, without a record, when there are no ranks', () => {
    show(profile({ recent: { games: 20, wins: 11 } }));
    expect(boxes()).toEqual([['Solo/Duo', 'Unranked'], ['Flex', 'Unranked'], ['Last 20: 11W 9L']]);
  });

  it.each<[string, Partial<QueueRank>, Locale, readonly string[]]>([
    ['a division and LP', {}, 'en_US', ['Solo/Duo', 'Gold II · 40 LP', '10W 5L (66.7%)']],
    ['an apex tier', { tier: 'MASTER', division: 'I', lp: 250 }, 'en_US', ['Solo/Duo', 'Master · 250 LP', '10W 5L (66.7%)']],
    ['no tier', { tier: null, lp: 12, wins: 0, losses: 0 }, 'en_US', ['Solo/Duo', 'Unranked', '0W 0L (0.0%)']],
    ['no LP and no division', { tier: 'IRON', division: null, lp: null }, 'en_US', ['Solo/Duo', 'Iron', '10W 5L (66.7%)']],
    ['a tier outside the catalogue', { tier: 'WOOD', division: 'IV', lp: 0 }, 'en_US', ['Solo/Duo', 'rank.WOOD IV · 0 LP', '10W 5L (66.7%)']],
    ['grouped counts in Spanish', { wins: 1234, losses: 1000 }, 'es_ES', ['Solo/Dúo', 'Oro II · 40 LP', '1.234V 1.000D (55,2\u00a0%)']],
  ])('writes the solo/duo standing with %s', (_name, overrides, locale, lines) => {
    show(profile({ ranks: [rank({ queue: 'RANKED_TFT' }), rank(overrides)] }), locale);
    expect(boxes()[0]).toEqual(lines);
  });

  it('takes the first entry of each queue and ignores the others', () => {
    show(
      profile({
        ranks: [
          rank({ queue: 'RANKED_FLEX_SR', tier: 'SILVER', division: 'I', lp: 5, wins: 3, losses: 1 }),
          rank({ queue: 'RANKED_FLEX_SR', tier: 'DIAMOND' }),
        ],
      }),
    );
    expect(boxes()[0]).toEqual(['Solo/Duo', 'Unranked']);
    expect(boxes()[1]).toEqual(['Flex', 'Silver I · 5 LP', '3W 1L (75.0%)']);
  });

  it.each<[Profile['roles'], string | null]>([
    [{ main: 'jungle', secondary: 'utility', shares: {} }, 'Main role: Jungle · secondary: Support'],
    [{ main: 'bottom', secondary: null, shares: {} }, 'Main role: ADC'],
    [{ main: null, secondary: 'top', shares: { top: 1 } }, null],
  ])('writes the roles line for %o', (roles, line) => {
    show(profile({ roles }));
    expect(boxes()[2]?.[1] ?? null).toBe(line);
  });
});

describe('ProfilePanel pool and matches', () => {
  it('lists the first eight of the pool in order, with figures and comfort', () => {
    const pool = Array.from({ length: 12 }, (_, i) => poolEntry(1000 + i));
    pool[0] = poolEntry(103, { games: 1234, wins: 617, comfort: 0.734, role: 'middle' });
    pool[1] = poolEntry(266, { games: 0, wins: 0, comfort: 0.005, role: 'top' });
    show(profile({ pool }));
    const rows = [...document.querySelectorAll('.pool > li')];
    expect(rows).toHaveLength(8);
    expect(rows.map((row) => row.querySelector('.pool__name')?.textContent)).toEqual([
      'Ahri Mid',
      'Aatrox Top',
      ...[1002, 1003, 1004, 1005, 1006, 1007].map((id) => `#${id} Mid`),
    ]);
    expect(rows[0]!.children[2]!.textContent).toBe('1,234 games · 50.0%');
    expect(rows[1]!.children[2]!.textContent).toBe('0 games · 0.0%');
    const comfort = within(rows[0] as HTMLElement).getByRole('img', { name: 'Comfort: 73' });
    expect(comfort.className).toBe('comfort');
    expect(comfort.getAttribute('title')).toBe('Comfort: 73');
    expect((comfort.firstElementChild as HTMLElement).style.width).toBe('73%');
    expect(rows[1]!.querySelector('.comfort')?.getAttribute('aria-label')).toBe('Comfort: 1');
    expect(rows[2]!.querySelector('.icon--empty')?.textContent).toBe('#1002');
    expect(rows[0]!.querySelector('img')?.getAttribute('alt')).toBe('Ahri');
  });

  it('says so when the pool is empty, and shows no last matches when there are none', () => {
    show(profile());
    expect(screen.getByText('No champions with 5 recent games yet.').className).toBe('muted small');
    expect(screen.queryByText('Last games')).toBeNull();
    expect(document.querySelector('.matches')).toBeNull();
    expect(screen.queryByRole('button', { name: 'See history' })).toBeNull();
  });

  it('lists the last matches, opens a report and the history', () => {
    const { onOpenMatch, onOpenHistory } = show(
      profile({ lastMatches: [match('EUW1_1'), match('EUW1_2', { win: false, championId: 999, kills: 0, deaths: 11, assists: 3 })] }),
    );
    expect(screen.getByRole('heading', { level: 3, name: 'Last games' })).toBeTruthy();
    const rows = [...document.querySelectorAll('.matches > li')] as HTMLElement[];
    expect(rows.map((row) => row.className)).toEqual(['match match--win', 'match match--loss']);
    expect([...rows[1]!.children].map((cell) => cell.textContent)).toEqual(['#999', 'Defeat', '0/11/3', '12/13/2026']);
    fireEvent.click(within(rows[1]!).getByRole('button', { name: 'Defeat' }));
    expect(onOpenMatch).toHaveBeenCalledWith('EUW1_2');
    fireEvent.click(screen.getByRole('button', { name: 'See history' }));
    expect(onOpenHistory).toHaveBeenCalledTimes(1);
  });

  it('writes match dates day first in Spanish', () => {
    show(profile({ lastMatches: [match('EUW1_1')] }), 'es_ES');
    expect(document.querySelector('.match .muted.small')?.textContent).toBe('13/12/2026');
    expect(screen.getByRole('button', { name: 'Victoria' })).toBeTruthy();
  });
});
