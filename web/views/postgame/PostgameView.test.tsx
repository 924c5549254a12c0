// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { I18nProvider } from '../../i18n/I18nProvider';
import { ApiError } from '../../server/api';
import type { AccountState } from '../../server/useAccount';
import { matchPage, matchSummary, postgameReport } from '../../test-support/match-records';
import { accountHolder, CHAMPIONS, linkedAccount, signedIn } from '../../test-support/view-stubs';
import { curvePath, CurveChart } from './CurveChart';
import { feedbackBody } from './FeedbackForm';
import type { MatchSource, PostgameReport } from './matchSource';
import type { StaticNames } from '../../data/staticData';
import { PostgameReportBody } from './PostgameReportPanel';
import { PostgameView } from './PostgameView';
import { isNewMatch } from './usePostgameReport';

beforeEach(() => localStorage.setItem('larkspiral.locale', 'en_US'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

const wrap = (node: ReactNode) => render(<I18nProvider>{node}</I18nProvider>);
const statusLine = () => document.querySelector('.home > p.muted')?.textContent;

type SourceMocks = { [K in keyof MatchSource]: Mock<MatchSource[K]> };

function stubSource(more: Partial<SourceMocks> = {}): SourceMocks {
  return {
    history: vi.fn<MatchSource['history']>(() => Promise.resolve(matchPage([]))),
    postgame: vi.fn<MatchSource['postgame']>(() => Promise.resolve(postgameReport())),
    refresh: vi.fn<MatchSource['refresh']>(() => Promise.resolve(null)),
    feedback: vi.fn<MatchSource['feedback']>(() => Promise.resolve(null)),
    ...more,
  };
}

const notFound = () => Promise.reject(new ApiError(404, 'NOT_FOUND'));

function postgameView(source: MatchSource, options: { state?: AccountState; matchId?: string | null; endedAfter?: number | null; onBack?: () => void } = {}) {
  return (
    <PostgameView
      account={accountHolder(options.state ?? signedIn('tok'))}
      champions={CHAMPIONS}
      matchId={options.matchId ?? null}
      endedAfter={options.endedAfter ?? null}
      onBack={options.onBack ?? null}
      source={source}
    />
  );
}

describe('one-match mode', () => {
  it('asks once for the report and shows it', async () => {
    const source = stubSource();
    const onBack = vi.fn();
    wrap(postgameView(source, { matchId: 'EUW1_9', onBack }));
    expect(statusLine()).toBe('Analysing the game… Riot takes a few minutes to publish it.');
    await act(async () => {});
    expect(source.postgame).toHaveBeenCalledWith('tok', 'EUW1_9');
    expect(document.querySelector('h2.good')?.textContent).toBe('Victory');
    expect(source.history).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onBack).toHaveBeenCalledOnce();
  });

  it('shows "not available" after a failing request and does not retry', async () => {
    vi.useFakeTimers();
    const source = stubSource({ postgame: vi.fn(notFound) });
    wrap(postgameView(source, { matchId: 'EUW1_9', onBack: () => {} }));
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(statusLine()).toBe('Game not available.');
    expect(source.postgame).toHaveBeenCalledOnce();
    expect(screen.getByRole('button', { name: 'Back' })).toBeTruthy();
  });

  it('asks nothing without a session and says why', async () => {
    const source = stubSource();
    wrap(postgameView(source, { state: { status: 'anonymous' }, matchId: 'EUW1_9' }));
    await act(async () => {});
    expect(statusLine()).toBe('Link your account to see the ten players while loading.');
    expect(source.postgame).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
  });
});

describe('the automatic search', () => {
  const endedAfter = Date.parse('2026-12-13T10:30:00Z');

  it.each([
    ['a match that started 4 minutes before the game was seen qualifies', '2026-12-13T10:26:00Z', endedAfter, true],
    ['one that started exactly 5 minutes before qualifies', '2026-12-13T10:25:00Z', endedAfter, true],
    ['one that started 6 minutes before does not', '2026-12-13T10:24:00Z', endedAfter, false],
    ['any match qualifies when the start is unknown', '2020-01-01T00:00:00Z', null, true],
  ])('%s', (_name, gameStart, after, expected) => {
    expect(isNewMatch(matchSummary('m', { gameStart }), after)).toBe(expected);
  });

  it('refreshes, takes the newest match when it qualifies and shows its report', async () => {
    const source = stubSource({ history: vi.fn(() => Promise.resolve(matchPage([matchSummary('EUW1_5')]))) });
    wrap(postgameView(source));
    await act(async () => {});
    expect(source.refresh).toHaveBeenCalledWith('tok', 'puuid-1');
    expect(source.history).toHaveBeenCalledWith('tok', { puuid: 'puuid-1', limit: 1 });
    expect(Object.keys(source.history.mock.calls[0]![1])).toEqual(['puuid', 'limit']);
    expect(source.postgame).toHaveBeenCalledWith('tok', 'EUW1_5');
    expect(document.querySelector('h2.good')).not.toBeNull();
  });

  it.each([
    ['the server lists no match', () => Promise.resolve(matchPage([]))],
    ['the history request fails on every pass', () => Promise.reject(new Error('OFFLINE'))],
    ['only an older match is listed', () => Promise.resolve(matchPage([matchSummary('old', { gameStart: '2026-12-12T10:00:00Z' })]))],
  ])('gives up after 15 minutes when %s, refreshing about every 150 s', async (_name, history) => {
    vi.useFakeTimers({ now: endedAfter });
    const source = stubSource({ history: vi.fn(history), refresh: vi.fn(() => Promise.reject(new Error('x'))) });
    wrap(postgameView(source, { endedAfter }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(source.refresh).toHaveBeenCalledTimes(1);
    expect(statusLine()).toBe('Analysing the game… Riot takes a few minutes to publish it.');
    await act(() => vi.advanceTimersByTimeAsync(30 * 60_000));
    // Passes at 0, 20, ... 920 s: the pass after the 15th minute ends the search.
    expect(source.history).toHaveBeenCalledTimes(47);
    expect(source.refresh).toHaveBeenCalledTimes(6);
    expect(source.postgame).not.toHaveBeenCalled();
    expect(statusLine()).toBe('Riot has not published the game yet. It will appear in your history when ready.');
  });

  it('stops at "not available" when the qualifying match has no report', async () => {
    vi.useFakeTimers();
    const source = stubSource({ history: vi.fn(() => Promise.resolve(matchPage([matchSummary('EUW1_5')]))), postgame: vi.fn(notFound) });
    wrap(postgameView(source));
    await act(() => vi.advanceTimersByTimeAsync(5 * 60_000));
    expect(statusLine()).toBe('Game not available.');
    expect(source.history).toHaveBeenCalledOnce();
  });

  it('says "not available" at once without an active linked account', async () => {
    const source = stubSource();
    wrap(postgameView(source, { state: signedIn('tok', [linkedAccount('p', false)]) }));
    await act(async () => {});
    expect(statusLine()).toBe('Game not available.');
    expect(source.refresh).not.toHaveBeenCalled();
  });

  it('starts over with a new token and drops the old run', async () => {
    vi.useFakeTimers();
    const source = stubSource();
    const view = wrap(postgameView(source, { state: signedIn('old') }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    view.rerender(<I18nProvider>{postgameView(source, { state: signedIn('new') })}</I18nProvider>);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    const tokens = source.history.mock.calls.map(([token]) => token);
    expect(tokens).toEqual(['old', 'new', 'new']);
    expect(source.refresh.mock.calls.map(([token]) => token)).toEqual(['old', 'new']);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(source.history).toHaveBeenCalledTimes(3);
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

function reportBody(report: PostgameReport, names: StaticNames | null = NAMES, source: MatchSource = stubSource(), state: AccountState = signedIn('tok')) {
  return wrap(<PostgameReportBody report={report} account={accountHolder(state)} champions={CHAMPIONS} source={source} names={names} />);
}

describe('the report', () => {
  it('shows the result, the comparison and the metrics', () => {
    reportBody(postgameReport());
    expect(document.querySelector('.card .card__head > span:last-child')?.textContent).toBe('Ahri · Mid · 7/2/9 · 31:04');
    expect(screen.getByText('Compared with 12345 games of Ahri in Emerald+')).toBeTruthy();
    const metrics = [...document.querySelectorAll('.metrics > li')];
    expect(metrics[0]!.textContent).toBe('KDA8Average 3.3');
    const bar = metrics[0]!.querySelector('.comfort')!;
    expect(bar.getAttribute('aria-label')).toBe('Percentile 73.4%');
    expect(bar.getAttribute('title')).toBe('Better than 73.4% of games');
    expect((bar.firstElementChild as HTMLElement).style.width).toBe('73%');
    // Neither average nor percentile: label and value only.
    expect(metrics[1]!.textContent).toBe('Damage/min1,234.6');
    expect(metrics[1]!.querySelector('.comfort')).toBeNull();
  });

  it('uses Spanish decimals, a defeat heading and the no-comparison line', () => {
    localStorage.setItem('larkspiral.locale', 'es_ES');
    reportBody(postgameReport({ win: false, comparison: { games: 0, tier: 'gold' } }));
    expect(document.querySelector('h2.bad')?.textContent).toBe('Derrota');
    expect(screen.getByText('Aún no hay partidas suficientes para comparar.')).toBeTruthy();
    expect(document.querySelectorAll('.metrics > li')[1]!.textContent).toBe('Daño/min1234,6');
  });

  it('compares the builds once the names are there, with the alternatives and the keystone', () => {
    reportBody(postgameReport());
    const groups = [...document.querySelectorAll('.build-compare > div')];
    expect(groups.map((g) => g.querySelector('h3')?.textContent)).toEqual(['Yours', 'Recommended']);
    expect(groups[0]!.querySelectorAll('.owned')).toHaveLength(2);
    expect(groups[1]!.querySelectorAll('.owned')).toHaveLength(0);
    expect(screen.getByText('66.7% of the recommended build matches')).toBeTruthy();
    expect([...document.querySelectorAll('.reasons li')].map((li) => li.textContent)).toEqual([
      'Item 3135: 54.1% as a core item (1500 games)',
      'Keystone: Rune 8112 (recommended: Rune 8214)',
    ]);
    expect([...document.querySelectorAll('.moments li')].map((li) => li.textContent)).toEqual([
      '5:05 Death',
      '10:40 First item: Item 3089',
      '20:00 Objective: Baron',
    ]);
  });

  it('falls back to ids without names, and hides what needs them', () => {
    const build = { ...postgameReport().build, recommended: [], runes: { keystone: null, recommendedKeystone: 8214 } };
    reportBody(postgameReport({ build, moments: [] }), null);
    expect(document.querySelector('.build-compare')).toBeNull();
    expect(screen.queryByText(/of the recommended build matches/)).toBeNull();
    expect([...document.querySelectorAll('.reasons li')].map((li) => li.textContent)).toEqual([
      '#3135: 54.1% as a core item (1500 games)',
    ]);
    expect(screen.queryByText('Key moments')).toBeNull();
  });
});

describe('the curve charts', () => {
  it.each([
    ['minutes as x, scaled to the peak', [0, 5, 10], [0, 50, 100], 100, 10, 'M0,120 L160,60 L320,0'],
    ['the index where minutes is short', [], [10, 20], 20, 1, 'M0,60 L320,0'],
    ['no points', [0, 1], [], 1, 1, ''],
  ])('path: %s', (_name, minutes, values, peak, last, expected) => {
    expect(curvePath(minutes, values, peak, last)).toBe(expected);
  });

  it('draws the opponent first on one scale, and leaves the opponent out when absent', () => {
    wrap(
      <>
        <CurveChart title="Gold" minutes={[0, 10]} mine={[0, 50]} theirs={[0, 100]} />
        <CurveChart title="CS" minutes={[]} mine={[0, 4]} theirs={null} />
      </>,
    );
    const [gold, cs] = [...document.querySelectorAll('figure.chart')];
    expect([...gold!.querySelectorAll('path')].map((p) => [p.getAttribute('class'), p.getAttribute('d')])).toEqual([
      ['chart__theirs', 'M0,120 L320,0'],
      ['chart__mine', 'M0,120 L320,60'],
    ]);
    expect(gold!.querySelector('svg')?.getAttribute('aria-label')).toBe('Gold');
    expect(gold!.querySelector('.chart__legend')?.textContent).toBe(' You  Lane opponent');
    expect(cs!.querySelectorAll('path')).toHaveLength(1);
    expect(cs!.querySelector('path')?.getAttribute('d')).toBe('M0,120 L320,0');
    expect(cs!.querySelector('.chart__legend')?.textContent).toBe(' You');
  });
});

describe('the feedback', () => {
  it.each([
    ['a trimmed reason and the keystone comparison', postgameReport(), '  too slow  ', { reason: 'too slow', followedBuild: 0.667, followedRunes: false }],
    ['a reason of blanks is left out', postgameReport(), '   ', { followedBuild: 0.667, followedRunes: false }],
    [
      'no runes verdict without a recommended keystone',
      postgameReport({ build: { ...postgameReport().build, runes: { keystone: 8112, recommendedKeystone: null } } }),
      '',
      { followedBuild: 0.667 },
    ],
    [
      'no keystone taken counts as not followed',
      postgameReport({ build: { ...postgameReport().build, runes: { keystone: null, recommendedKeystone: 8214 } } }),
      '',
      { followedBuild: 0.667, followedRunes: false },
    ],
  ])('body: %s', (_name, report, reason, rest) => {
    const body = feedbackBody(report, true, reason);
    expect(body).toEqual({ matchId: 'EUW1_1', championId: 103, helpful: true, ...rest });
    expect(Object.keys(body)).toEqual(['matchId', 'championId', 'helpful', ...Object.keys(rest)]);
  });

  it.each([
    ['succeeds', () => Promise.resolve(null)],
    ['fails', () => Promise.reject(new Error('OFFLINE'))],
  ])('sends the last answer and thanks the player when the request %s', async (_name, feedback) => {
    const source = stubSource({ feedback: vi.fn(feedback) });
    reportBody(postgameReport(), NAMES, source);
    expect(screen.queryByPlaceholderText('Reason (optional)')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Yes' }));
    fireEvent.click(screen.getByRole('button', { name: 'No' }));
    expect(screen.getByRole('button', { name: 'No' }).className).toBe('primary');
    expect(screen.getByRole('button', { name: 'Yes' }).className).toBe('');
    fireEvent.change(screen.getByPlaceholderText('Reason (optional)'), { target: { value: ' meh ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await act(async () => {});
    expect(source.feedback).toHaveBeenCalledOnce();
    expect(source.feedback.mock.calls[0]![1]).toMatchObject({ helpful: false, reason: 'meh' });
    expect(document.querySelector('p.good.small')?.textContent).toBe('Thanks: it helps us improve the recommendations.');
  });

  it('is not offered to a player who is not signed in', () => {
    reportBody(postgameReport(), NAMES, stubSource(), { status: 'offline' });
    expect(screen.queryByText('Was the recommendation useful?')).toBeNull();
  });
});
