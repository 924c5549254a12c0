// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n/I18nProvider';
import { ApiError } from '../../server/api';
import type { AccountState } from '../../server/useAccount';
import { matchPage, matchSummary } from '../../test-support/match-records';
import { accountHolder, CHAMPIONS, linkedAccount, signedIn } from '../../test-support/view-stubs';
import { HistoryView } from './HistoryView';
import type { MatchPage, MatchQuery, MatchSource } from './matchSource';

beforeEach(() => localStorage.setItem('larkspiral.locale', 'en_US'));
afterEach(() => {
  cleanup();
  localStorage.clear();
});

interface Pending {
  readonly query: MatchQuery;
  resolve(page: MatchPage): void;
  reject(error: unknown): void;
}

/** A history source whose answers the test gives one by one. */
function heldSource() {
  const pending: Pending[] = [];
  const history = vi.fn<MatchSource['history']>(
    (_token, query) => new Promise<MatchPage>((resolve, reject) => pending.push({ query, resolve, reject })),
  );
  const source: MatchSource = { history, postgame: vi.fn(), refresh: vi.fn(), feedback: vi.fn() };
  const answer = async (page: MatchPage | Error) => {
    const next = pending.shift()!;
    await act(async () => (page instanceof Error ? next.reject(page) : next.resolve(page)));
  };
  return { source, history, pending, answer };
}

function historyView(source: MatchSource, state: AccountState = signedIn('tok'), onOpen = vi.fn()) {
  return <HistoryView account={accountHolder(state)} champions={CHAMPIONS} onOpen={onOpen} onBack={() => {}} source={source} />;
}

const wrap = (node: ReactNode) => render(<I18nProvider>{node}</I18nProvider>);
const rows = () => [...document.querySelectorAll('li.match')];
const moreButton = () => screen.queryByRole('button', { name: 'Load more' });
const choose = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('the match history', () => {
  it('asks for the first page with only the account and the page size, and shows its rows', async () => {
    const held = heldSource();
    const onOpen = vi.fn();
    wrap(historyView(held.source, signedIn('tok'), onOpen));
    // Not "no games" before the server has answered.
    expect(screen.getByRole('status').textContent).toBe('Loading meta data…');
    expect(held.pending[0]!.query).toEqual({ puuid: 'puuid-1', limit: 20 });
    expect(Object.keys(held.pending[0]!.query)).toEqual(['puuid', 'limit']);
    await held.answer(
      matchPage([
        matchSummary('EUW1_1'),
        matchSummary('EUW1_2', { win: false, queueId: 450, kills: 0, deaths: 11, assists: 3, gameStart: 'not a date' }),
      ]),
    );
    const [first, second] = rows();
    expect(first!.className).toBe('match match--win');
    expect(first!.textContent).toBe('Victory7/2/9Solo/Duo · 12/13/2026');
    expect(second!.className).toBe('match match--loss');
    expect(second!.textContent).toBe('Defeat0/11/3queue.450 · not a date');
    expect(first!.querySelector('.icon--sm')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Defeat' }));
    expect(onOpen).toHaveBeenCalledWith('EUW1_2');
    expect(moreButton()).toBeNull();
  });

  it('sends the filters in order and keeps the old rows until the new first page replaces them all', async () => {
    const held = heldSource();
    wrap(historyView(held.source));
    await held.answer(matchPage([matchSummary('a')], 'c1'));
    fireEvent.click(moreButton()!);
    expect(held.pending[0]!.query).toEqual({ puuid: 'puuid-1', limit: 20, cursor: 'c1' });
    await held.answer(matchPage([matchSummary('b')], 'c2'));
    expect(rows()).toHaveLength(2);

    choose('All queues', '440');
    choose('All roles', 'jungle');
    expect(rows()).toHaveLength(2);
    const last = held.pending[held.pending.length - 1]!.query;
    expect(Object.entries(last)).toEqual([
      ['puuid', 'puuid-1'],
      ['queue', 440],
      ['role', 'jungle'],
      ['limit', 20],
    ]);
    // The answer to the queue-only question comes after the role was chosen too: it is dropped.
    await held.answer(matchPage([matchSummary('stale')]));
    expect(rows()).toHaveLength(2);
    await held.answer(matchPage([matchSummary('new')]));
    expect(rows()).toHaveLength(1);
    expect(moreButton()).toBeNull();

    choose('All queues', '');
    expect(held.pending[0]!.query).toEqual({ puuid: 'puuid-1', role: 'jungle', limit: 20 });
  });

  it('shows "more" for any cursor, appends the next page and ignores failures', async () => {
    const held = heldSource();
    wrap(historyView(held.source));
    await held.answer(matchPage([], 'c1'));
    expect(screen.getByText('No games with these filters.')).toBeTruthy();
    fireEvent.click(moreButton()!);
    await held.answer(new Error('OFFLINE'));
    expect(moreButton()).not.toBeNull();
    fireEvent.click(moreButton()!);
    await held.answer(matchPage([matchSummary('x')], null));
    expect(rows()).toHaveLength(1);
    expect(moreButton()).toBeNull();
  });

  it('keeps its rows when a first page fails, without continuing them under the new filters', async () => {
    const held = heldSource();
    wrap(historyView(held.source));
    await held.answer(matchPage([matchSummary('a')], 'c1'));
    choose('All roles', 'top');
    await held.answer(new ApiError(429, 'RATE_LIMITED'));
    expect(rows()).toHaveLength(1);
    expect(moreButton()).toBeNull();
  });

  it('continues only the current filters\' pages: never the old cursor, never an old page appended', async () => {
    const held = heldSource();
    wrap(historyView(held.source));
    await held.answer(matchPage([matchSummary('solo-1', { queueId: 420 })], 'solo-cursor'));
    fireEvent.click(moreButton()!);
    choose('All queues', '440');
    // The Solo/Duo rows stay until the Flex page comes, but cannot be continued.
    expect(rows()).toHaveLength(1);
    expect(moreButton()).toBeNull();
    await held.answer(matchPage([matchSummary('solo-2', { queueId: 420 })], 'solo-cursor-2'));
    await held.answer(matchPage([matchSummary('flex-1', { queueId: 440 })], 'flex-cursor'));
    fireEvent.click(moreButton()!);
    expect(held.pending[0]!.query).toEqual({ puuid: 'puuid-1', queue: 440, limit: 20, cursor: 'flex-cursor' });
    await held.answer(matchPage([matchSummary('flex-2', { queueId: 440 })]));
    expect(rows().map((row) => row.textContent)).toEqual([expect.stringContaining('Flex'), expect.stringContaining('Flex')]);
  });

  it.each([
    ['the server cannot be reached', new ApiError(0, 'OFFLINE'), 'No connection to Larkspiral: your profile is not available right now.'],
    ['the server fails', new ApiError(500, 'INTERNAL'), ''],
  ])('does not claim there are no games when %s', async (_, error, text) => {
    const held = heldSource();
    wrap(historyView(held.source));
    await held.answer(error);
    expect(document.querySelector('section')?.querySelector(':scope > p')?.textContent ?? '').toBe(text);
    expect(screen.queryByText('No games with these filters.')).toBeNull();
  });

  it.each([
    ['not signed in', { status: 'anonymous' } as AccountState],
    ['signed in without an active account', signedIn('tok', [linkedAccount('p', false)])],
  ])('asks nothing when %s, while the filters still work', (_name, state) => {
    const held = heldSource();
    wrap(historyView(held.source, state));
    choose('All queues', '420');
    expect((screen.getByLabelText('All queues') as HTMLSelectElement).value).toBe('420');
    expect(held.history).not.toHaveBeenCalled();
    expect(screen.getByText('No games with these filters.')).toBeTruthy();
  });

  it('drops an answer that comes after the view has gone', async () => {
    const held = heldSource();
    const view = wrap(historyView(held.source));
    view.unmount();
    await held.answer(matchPage([matchSummary('late')]));
    expect(rows()).toHaveLength(0);
  });
});
