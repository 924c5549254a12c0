// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Setup } from '../../engine';
import { I18nProvider } from '../../i18n/I18nProvider';
import { makeTranslator } from '../../i18n/translator';
import { ApiError } from '../../server/api';
import type { BundleState } from '../../server/useStatsBundle';
import { installFakeHost, type FakeHost } from '../../test-support/fake-host';
import { accountHolder, CHAMPIONS, signedIn } from '../../test-support/view-stubs';
import { GameView } from './GameView';
import { buildStrip, InGameBuild } from './InGamePanel';
import { LoadingReportView, playerMetaLine } from './LoadingPanel';
import type { LoadingPlayer, LoadingReport, LoadingSource } from './loadingSource';
import type { StaticNames } from '../../data/staticData';

let host: FakeHost | undefined;

beforeEach(() => localStorage.setItem('larkspiral.locale', 'en_US'));
afterEach(() => {
  cleanup();
  host?.uninstall();
  host = undefined;
  vi.useRealTimers();
  localStorage.clear();
});

const wrap = (node: ReactNode) => render(<I18nProvider>{node}</I18nProvider>);
const UNAVAILABLE: BundleState = { status: 'unavailable' };
const title = () => document.querySelector('h1.status__title')?.textContent;

function apiError(status: number) {
  return new ApiError(status, status === 404 ? 'NOT_FOUND' : 'INTERNAL');
}

function player(more: Partial<LoadingPlayer>): LoadingPlayer {
  return { team: 'ally', championId: 103, riotId: 'Someone#EUW', isSelf: false, rank: null, mastery: null, ...more };
}

const REPORT: LoadingReport = {
  gameId: 1,
  queueId: 420,
  self: { championId: 103, role: 'middle' },
  plan: [
    { code: 'PLAN_LANE_EVEN', params: { opponent: 122 } },
    { code: 'PLAN_KEY_ITEM', params: { item: 3075, bucket: 'tanques' } },
  ],
  players: [
    player({ isSelf: true, riotId: 'Me#EUW', mastery: { level: 7, points: 123456, lastPlayTime: '', isMain: true } }),
    player({ team: 'enemy', championId: 122, riotId: null }),
    player({
      team: 'enemy',
      championId: 266,
      riotId: 'Top#1',
      rank: { tier: 'GOLD', division: 'II', lp: 12, wins: 30, losses: 10, hotStreak: true },
    }),
  ],
};

function gameView(source?: LoadingSource, state = signedIn('tok')) {
  return (
    <GameView
      account={accountHolder(state)}
      champions={CHAMPIONS}
      draft={null}
      meta={UNAVAILABLE}
      traits={new Map()}
      {...(source ? { source } : {})}
    />
  );
}

describe('the game view poll of the owned items', () => {
  it('outside the host shows the loading face for good and calls nothing', async () => {
    vi.useFakeTimers();
    const loading = vi.fn<LoadingSource['loading']>(() => new Promise(() => {}));
    wrap(gameView({ loading }));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(title()).toBe('Loading screen');
    expect(screen.getByText('Waiting for Riot to publish the game…')).toBeTruthy();
  });

  it('switches faces on null and on a list, keeps its face on a failure, and stops when the screen goes', async () => {
    vi.useFakeTimers();
    host = installFakeHost();
    host.respond('live_own_items', null);
    const view = wrap(gameView({ loading: () => new Promise(() => {}) }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(host.callsOf('live_own_items')).toHaveLength(1);
    expect(title()).toBe('Loading screen');

    // An empty list already means the game answers.
    host.respond('live_own_items', []);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(host.callsOf('live_own_items')).toHaveLength(2);
    expect(title()).toBe('In game');
    expect(screen.getByText('Open Larkspiral before the draft to have your build and skills here.')).toBeTruthy();

    host.fail('live_own_items', 'client_error');
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(title()).toBe('In game');

    // An answer that is not a list of item ids is ignored like a failure.
    host.respond('live_own_items', { items: [1] });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(title()).toBe('In game');

    host.respond('live_own_items', null);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(title()).toBe('Loading screen');
    expect(host.callsOf('live_own_items')).toHaveLength(5);

    host.defer('live_own_items');
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    view.unmount();
    host.deferred('live_own_items')[0]!.resolve([3006]);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(host.callsOf('live_own_items')).toHaveLength(6);
  });
});

describe('the loading report', () => {
  it('asks nothing without a token, and starts once the player signs in', async () => {
    const loading = vi.fn<LoadingSource['loading']>(() => Promise.resolve(REPORT));
    const source = { loading };
    const view = wrap(gameView(source, { status: 'anonymous' }));
    expect(screen.getByText('Link your account to see the ten players while loading.')).toBeTruthy();
    expect(loading).not.toHaveBeenCalled();
    view.rerender(<I18nProvider>{gameView(source, signedIn('tok'))}</I18nProvider>);
    await act(async () => {});
    expect(loading).toHaveBeenCalledWith('tok');
    expect(screen.getByText('Game plan')).toBeTruthy();
  });

  it.each([
    ['404 for 3 minutes, then a report', 37, true],
    ['404 for good: stops at the first 404 after 4 minutes', 49, false],
  ])('retries every 5 s on 404: %s', async (_name, expectedCalls, shown) => {
    vi.useFakeTimers();
    const started = Date.now();
    const loading = vi.fn<LoadingSource['loading']>(() =>
      Date.now() - started >= 3 * 60_000 && shown ? Promise.resolve(REPORT) : Promise.reject(apiError(404)),
    );
    wrap(gameView({ loading }));
    await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(loading).toHaveBeenCalledTimes(expectedCalls);
    if (shown) {
      expect(screen.getByText('Your team')).toBeTruthy();
    } else {
      expect(document.querySelector('.home')?.textContent).toBe('Loading screen');
    }
  });

  it.each([
    ['a server error', apiError(500)],
    ['no connection', new ApiError(0, 'OFFLINE')],
    ['an answer that fails validation', new TypeError('invalid')],
  ])('gives up silently after %s on the first try', async (_name, error) => {
    vi.useFakeTimers();
    const loading = vi.fn<LoadingSource['loading']>(() => Promise.reject(error));
    wrap(gameView({ loading }));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(loading).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.home')?.textContent).toBe('Loading screen');
  });

  it('drops a pending retry when the panel goes', async () => {
    vi.useFakeTimers();
    const loading = vi.fn<LoadingSource['loading']>(() => Promise.reject(apiError(404)));
    const view = wrap(gameView({ loading }));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(loading).toHaveBeenCalledTimes(1);
  });

  it('shows the plan, both teams and every kind of player row', () => {
    wrap(<LoadingReportView report={REPORT} champions={CHAMPIONS} names={null} />);
    expect([...document.querySelectorAll('.plan li')].map((li) => li.textContent)).toEqual([
      'Your lane against Darius is even: teamplay will decide it.',
      'Key item: #3075, because the enemy team has several tanks.',
    ]);
    const teams = [...document.querySelectorAll('section.team')];
    expect(teams.map((s) => s.querySelector('.team__title')?.textContent)).toEqual(['Your team', 'Enemy team']);
    const rows = [...document.querySelectorAll('li.player')];
    expect(rows[0]!.className).toBe('player player--you');
    expect(rows[0]!.textContent).toBe('YouAhri · UnrankedMastery 7 · 123,456 pts Main champion');
    expect(rows[1]!.textContent).toBe('Hidden playerDarius · ');
    expect(rows[2]!.textContent).toBe('Top#1Aatrox · Gold II · 75.0% (40)No mastery with this champion On a streak');
    expect(teams[1]!.querySelectorAll('li.player')).toHaveLength(2);
    expect(screen.getByText('Public season data only. No MMR estimates or labels.')).toBeTruthy();
  });

  it.each([
    ['MASTER with a division drops it', { tier: 'MASTER', division: 'I', wins: 3, losses: 1 }, 'Ahri · Master · 75.0% (4)'],
    ['no games read as 0 of 0', { tier: 'SILVER', division: 'IV', wins: 0, losses: 0 }, 'Ahri · Silver IV · 0.0% (0)'],
    ['a null division is left out', { tier: 'GOLD', division: null, wins: 1, losses: 1 }, 'Ahri · Gold · 50.0% (2)'],
    ['an unknown tier shows its key', { tier: 'WOOD', division: 'I', wins: 1234, losses: 0 }, 'Ahri · rank.WOOD I · 100.0% (1,234)'],
  ])('the rank line: %s', (_name, rank, expected) => {
    const p = player({ rank: { lp: 0, hotStreak: false, ...rank } });
    expect(playerMetaLine(p, 'Ahri', makeTranslator('en_US'), 'en_US')).toBe(expected);
  });
});

const NAMES: StaticNames = {
  item: (id) => `Item ${id}`,
  rune: (id) => `Rune ${id}`,
  spell: (id) => `Spell ${id}`,
  itemIcon: (id) => `https://static.test/item/${id}.png`,
  runeIcon: () => null,
  spellIcon: () => null,
};

function setupWith(items: Setup['items'], skills: Setup['skills']): Setup {
  return { championId: 103, role: 'middle', laneOpponentId: 122, items, skills } as unknown as Setup;
}

const skill = (order: string) => ({ order }) as NonNullable<Setup['skills']>['standard'];
const ITEMS = {
  start: [1055],
  boots: 3020,
  standardBoots: 3006,
  core: [3089, 3157, 3135],
  situational: [{ itemId: 3102 }, { itemId: 3165 }],
} as unknown as NonNullable<Setup['items']>;

describe('the in-game build', () => {
  it('lists boots, core and situational items and skips the start items and the standard boots', () => {
    expect(buildStrip(setupWith(ITEMS, null))).toEqual([3020, 3089, 3157, 3135, 3102, 3165]);
    expect(buildStrip(setupWith({ ...ITEMS, boots: null }, null))).toEqual([3089, 3157, 3135, 3102, 3165]);
    expect(buildStrip(setupWith(null, null))).toEqual([]);
  });

  it('marks owned items once however often they are owned, and prefers the skill order against the opponent', () => {
    const skills = { standard: skill('QWEQQRQWQWRWWEEREE'), vsOpponent: skill('EQWQQRQWQWRWWEEREE') };
    wrap(<InGameBuild setup={setupWith(ITEMS, skills)} names={NAMES} owned={[3157, 3157, 1055, 9999]} />);
    const icons = [...document.querySelectorAll('.build-strip img')];
    expect(icons.map((i) => i.getAttribute('title'))).toEqual([
      'Item 3020',
      'Item 3089',
      'Item 3157 · Already bought',
      'Item 3135',
      'Item 3102',
      'Item 3165',
    ]);
    expect(document.querySelectorAll('.build-strip .owned')).toHaveLength(1);
    expect(icons[0]!.getAttribute('src')).toBe('https://static.test/item/3020.png');
    const firstLevel = [...document.querySelectorAll('.skill-grid tbody tr')].map((tr) => tr.children[1]!.textContent);
    expect(firstLevel).toEqual(['', '', 'E', '']);
    expect(screen.getByText('Larkspiral shows nothing about the game or the enemies.')).toBeTruthy();
  });

  it('shows no grid without skills and an empty strip without items', () => {
    wrap(<InGameBuild setup={setupWith(null, null)} names={NAMES} owned={[]} />);
    expect(document.querySelector('.build-strip')?.children).toHaveLength(0);
    expect(document.querySelector('.skill-grid')).toBeNull();
  });
});
