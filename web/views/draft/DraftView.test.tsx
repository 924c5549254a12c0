// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChampionData } from '../../data/championData';
import { buildStatsIndex, type Role } from '../../engine';
import type { Draft } from '../../host/draft';
import { I18nProvider } from '../../i18n/I18nProvider';
import type { Locale } from '../../i18n/locale';
import type { BundleState } from '../../server/useStatsBundle';
import { boardDraft } from '../../test-support/board-draft';
import { generateBundle } from '../../test-support/bundle-generator';
import { traits as traitsOf } from '../../test-support/setup-fixtures';
import { readyChampionData, readyStaticData } from '../../test-support/static-game-data';
import type { TraitsMap } from '../engineLink';
import { DraftView } from './DraftView';

vi.mock('../../data/staticData', async (actual) => ({
  ...(await actual<typeof import('../../data/staticData')>()),
  useStaticData: () => readyStaticData('en_US'),
}));

const CHAMPIONS = readyChampionData('en_US');
const CHAMPIONS_ES = readyChampionData('es_ES');
const UNAVAILABLE: BundleState = { status: 'unavailable' };

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

interface BoardOptions {
  locale?: Locale;
  champions?: ChampionData;
  meta?: BundleState;
  traits?: TraitsMap;
}

function board(draft: Draft, options: BoardOptions = {}) {
  localStorage.setItem('larkspiral.locale', options.locale ?? 'en_US');
  const view = (next: Draft) => (
    <I18nProvider>
      <DraftView
        draft={next}
        champions={options.champions ?? CHAMPIONS}
        pickable={null}
        profile={null}
        settings={{ tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'F' }}
        onFlashKey={() => {}}
        meta={options.meta ?? UNAVAILABLE}
        traits={options.traits ?? new Map()}
        tier="emerald_plus"
      />
    </I18nProvider>
  );
  const result = render(view(draft));
  return { ...result, show: (next: Draft) => result.rerender(view(next)) };
}

const myTeam = () => document.querySelector('.team:not(.team--enemy)') as HTMLElement;
const enemyTeam = () => document.querySelector('.team--enemy') as HTMLElement;
const rowTexts = (team: HTMLElement) =>
  [...team.querySelectorAll('.player')].map((p) => [p.querySelector('.player__label')?.textContent, p.querySelector('.player__meta')?.textContent]);

describe('DraftView teams', () => {
  it('lists you, the allies by their index and the enemies by place, with roles, hovers and picks', () => {
    board(
      boardDraft({
        localPlayer: { assignedPosition: null, hoverChampionId: null },
        allies: [
          { cellId: 0, allyIndex: 1, assignedPosition: 'top', championId: 86, hoverChampionId: null },
          { cellId: 1, allyIndex: 2, assignedPosition: 'jungle', championId: null, hoverChampionId: 103 },
        ],
        enemies: [
          { cellId: 5, championId: 238 },
          { cellId: 6, championId: null },
        ],
      }),
    );
    expect(rowTexts(myTeam())).toEqual([
      ['You', 'No role · Not picked'],
      ['Ally 1', 'Top · Garen'],
      ['Ally 2', 'Jungle · hovering Ahri'],
    ]);
    expect(rowTexts(enemyTeam())).toEqual([
      ['Enemy 1', 'No role · Zed'],
      ['Enemy 2', 'No role · Not picked'],
    ]);
    const icons = [...myTeam().querySelectorAll('.player > .icon')].map((i) => i.className);
    expect(icons).toEqual(['icon icon--md icon--hover icon--empty', 'icon icon--md', 'icon icon--md icon--hover']);
    expect(myTeam().querySelector('.player--you')?.textContent).toContain('You');
    const ahri = within(myTeam()).getByAltText('Ahri') as HTMLImageElement;
    expect(ahri.title).toBe('Ahri');
    expect(ahri.getAttribute('loading')).toBe('lazy');
    expect(ahri.src).toMatch(/\/cdn\/11\.17\.1\/img\/champion\/Ahri\.png$/);
  });

  it('shows a hover in Spanish, and the plain name once the pick completes', () => {
    const hovering = boardDraft({
      allies: [{ cellId: 1, allyIndex: 1, assignedPosition: 'jungle', championId: null, hoverChampionId: 103 }],
    });
    const { show } = board(hovering, { locale: 'es_ES', champions: CHAMPIONS_ES });
    expect(rowTexts(myTeam())[1]).toEqual(['Aliado 1', 'Jungla · mirando Ahri']);
    show({ ...hovering, allies: [{ cellId: 1, allyIndex: 1, assignedPosition: 'jungle', championId: 103, hoverChampionId: null }] });
    expect(rowTexts(myTeam())[1]).toEqual(['Aliado 1', 'Jungla · Ahri']);
    expect(myTeam().querySelectorAll('.player')[1]?.querySelector('.icon')?.className).toBe('icon icon--md');
  });

  it('names champions "#" and the id while the champion data is loading', () => {
    board(boardDraft({ enemies: [{ cellId: 5, championId: 103 }], bans: { ally: [157], enemy: [] } }), {
      champions: { status: 'loading' },
    });
    expect(rowTexts(enemyTeam())[0]).toEqual(['Enemy 1', 'No role · #103']);
    const icon = enemyTeam().querySelector('.player .icon') as HTMLElement;
    expect(icon.className).toBe('icon icon--md icon--empty');
    expect(icon.title).toBe('#103');
    expect(icon.textContent).toBe('#103');
    expect(myTeam().querySelector('.bans__list .icon')?.textContent).toBe('#157');
  });

  it('shows the bans of each side, or "No bans"', () => {
    board(boardDraft({ bans: { ally: [157, 238], enemy: [] } }));
    const mine = myTeam().querySelector('.bans') as HTMLElement;
    expect(mine.querySelector('.bans__title')?.textContent).toBe('Bans');
    expect([...mine.querySelectorAll('.bans__list .icon--sm img')].map((i) => i.getAttribute('alt'))).toEqual(['Yasuo', 'Zed']);
    expect(enemyTeam().querySelector('.bans')?.textContent).toBe('BansNo bans');
  });

  it('warns about a lopsided team only once three of its locked champions have traits', () => {
    const physical = traitsOf(0);
    const traits: TraitsMap = new Map([
      [86, physical],
      [238, physical],
      [157, physical],
      [103, traitsOf(1)],
    ]);
    const two = boardDraft({
      localPlayer: { championId: 238 },
      allies: [
        { cellId: 0, allyIndex: 1, assignedPosition: 'top', championId: 86, hoverChampionId: null },
        { cellId: 1, allyIndex: 2, assignedPosition: 'jungle', championId: null, hoverChampionId: 157 },
      ],
    });
    const { show } = board(two, { traits });
    expect(myTeam().querySelector('.alerts')).toBeNull();
    show({
      ...two,
      allies: [
        { cellId: 0, allyIndex: 1, assignedPosition: 'top', championId: 86, hoverChampionId: null },
        { cellId: 1, allyIndex: 2, assignedPosition: 'jungle', championId: 157, hoverChampionId: null },
      ],
      enemies: [103, 86, 238].map((championId, i) => ({ cellId: 5 + i, championId })),
    });
    expect([...myTeam().querySelectorAll('.alerts li')].map((li) => li.textContent)).toEqual([
      '⚠ Almost all physical damage',
      '⚠ No tank or frontline',
      '⚠ No engage',
    ]);
    expect([...enemyTeam().querySelectorAll('.alerts li')].map((li) => li.textContent)).toEqual([
      '⚠ No tank or frontline',
      '⚠ No engage',
    ]);
  });
});

describe('DraftView top bar', () => {
  it('counts down from the snapshot and shows "∞" for an infinite timer', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const draft = boardDraft({ timerRemainingMs: 27_400, receivedAt: Date.now() });
    const { show } = board(draft);
    const timer = () => document.querySelector('.timer')?.textContent;
    expect(timer()).toBe('28s');
    // 27s from 400 ms on, shown at the next tick of the clock.
    act(() => vi.advanceTimersByTime(250));
    expect(timer()).toBe('28s');
    act(() => vi.advanceTimersByTime(250));
    expect(timer()).toBe('27s');
    act(() => vi.advanceTimersByTime(27_000));
    expect(timer()).toBe('0s');
    act(() => vi.advanceTimersByTime(5_000));
    expect(timer()).toBe('0s');
    show({ ...draft, timerRemainingMs: 10_000, receivedAt: Date.now() });
    expect(timer()).toBe('10s');
    show({ ...draft, timerRemainingMs: null });
    expect(timer()).toBe('∞');
  });

  it.each<[string, Partial<Draft>, Locale, string | null]>([
    ['custom game', { isCustomGame: true, queueId: 420 }, 'en_US', 'Custom game'],
    ['queue', { queueId: 420 }, 'en_US', 'Queue 420'],
    ['queue (Spanish)', { queueId: 420 }, 'es_ES', 'Cola 420'],
    ['no queue', { queueId: null }, 'en_US', null],
  ])('shows the %s', (_, fields, locale, text) => {
    board(boardDraft(fields), { locale });
    expect(document.querySelector('.draft__top .muted')?.textContent ?? null).toBe(text);
  });

  it.each<[Draft['pendingActionType'], string | null]>([
    ['ban', 'Your turn to ban'],
    ['pick', 'Your turn to pick'],
    [null, null],
  ])('shows the turn badge for a pending %s', (pending, text) => {
    board(boardDraft({ pendingActionType: pending, phase: 'PLANNING' }));
    expect(document.querySelector('.turn')?.textContent ?? null).toBe(text);
    expect(document.querySelector('.phase')?.textContent).toBe('Declaring intent');
  });
});

describe('DraftView centre', () => {
  const bundle = generateBundle('small', 7);
  const meta: BundleState = { status: 'ready', data: buildStatsIndex(bundle), publicPatch: '25.24' };
  const setupRow = bundle.setups.find((r) => r.context_kind === 'none' && r.setup_kind === 'runes');
  const champion = setupRow?.champion_id ?? 0;
  const role = (setupRow?.team_position ?? 'middle') as Role;

  it('holds the assistant while the player hovers and the setup from the display in which the pick completes', () => {
    const hovering = boardDraft({ localPlayer: { assignedPosition: role, hoverChampionId: champion } });
    const { show } = board(hovering, { meta });
    expect(document.querySelector('.draft__center .assistant')).not.toBeNull();
    expect(document.querySelector('.draft__center .setup')).toBeNull();

    show({ ...hovering, localPlayer: { ...hovering.localPlayer, championId: champion, hoverChampionId: null } });
    const name = CHAMPIONS.status === 'ready' ? CHAMPIONS.byId.get(champion)?.name : '';
    expect(screen.getByRole('heading', { level: 2, name: new RegExp(`^Your setup · ${name} · `) })).toBeTruthy();
    expect(document.querySelector('.draft__center .assistant')).toBeNull();

    // Back to a hover: the assistant starts over on its starting tab.
    show({ ...hovering, pendingActionType: 'ban' });
    fireEvent.click(screen.getByRole('tab', { name: 'Counters' }));
    expect(screen.getByRole('tab', { name: 'Counters' }).getAttribute('aria-selected')).toBe('true');
  });
});
