// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as engine from '../../engine';
import { buildStatsIndex, type Suggestion } from '../../engine';
import type { Draft } from '../../host/draft';
import { I18nProvider } from '../../i18n/I18nProvider';
import type { Locale } from '../../i18n/locale';
import type { Profile } from '../../server/records';
import type { BundleState } from '../../server/useStatsBundle';
import { boardDraft } from '../../test-support/board-draft';
import { generateBundle } from '../../test-support/bundle-generator';
import { profileRecord } from '../../test-support/server-records';
import { readyChampionData } from '../../test-support/static-game-data';
import { AssistantPanel, type AssistantPanelProps } from './AssistantPanel';
import { DraftView } from './DraftView';
import { SuggestionRow } from './SuggestionRow';

vi.mock('../../engine', async (actual) => {
  const real = await actual<typeof import('../../engine')>();
  return { ...real, recommendDraft: vi.fn(real.recommendDraft) };
});

const CHAMPIONS = readyChampionData('en_US');
const BUNDLE = generateBundle('small', 7);
const INDEX = buildStatsIndex(BUNDLE);
const READY: BundleState = { status: 'ready', data: INDEX, publicPatch: '25.24' };
const NAMES = new Map(CHAMPIONS.status === 'ready' ? [...CHAMPIONS.byId].map(([id, e]) => [id, e.name]) : []);

/** Bundle champions whose main role is `role`. */
function playing(role: string): number[] {
  const main = new Map<number, { role: string; games: number }>();
  for (const row of BUNDLE.championRoles) {
    if (row.tier_bucket !== 'emerald_plus') continue;
    const best = main.get(row.champion_id);
    if (!best || row.games > best.games) main.set(row.champion_id, { role: row.team_position, games: row.games });
  }
  return [...main].filter(([, best]) => best.role === role).map(([id]) => id);
}
const NO_TRAITS = new Map();

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.mocked(engine.recommendDraft).mockClear();
  localStorage.clear();
});

function panel(props: Partial<AssistantPanelProps> = {}, locale: Locale = 'en_US') {
  localStorage.setItem('larkspiral.locale', locale);
  const all: AssistantPanelProps = {
    draft: boardDraft(),
    meta: READY,
    champions: CHAMPIONS,
    traits: new Map(),
    pickable: null,
    tier: 'emerald_plus',
    profile: null,
    metaVsPool: 0.5,
    ...props,
  };
  const view = (next: Partial<AssistantPanelProps>) => (
    <I18nProvider>
      <AssistantPanel {...all} {...next} />
    </I18nProvider>
  );
  const result = render(view({}));
  return { ...result, show: (next: Partial<AssistantPanelProps>) => result.rerender(view(next)) };
}

const selectedTab = () => screen.getAllByRole('tab').find((t) => t.getAttribute('aria-selected') === 'true')?.textContent;
const suggestionNames = () => [...document.querySelectorAll('.suggestion strong')].map((s) => s.textContent);

describe('AssistantPanel', () => {
  it.each<[BundleState, string]>([
    [{ status: 'loading' }, 'Loading meta data…'],
    [{ status: 'unavailable' }, 'No meta data yet. Start the pipeline and the API to see suggestions.'],
  ])('shows only a notice while the bundle is %o', (meta, text) => {
    const { container } = panel({ meta });
    expect(container.textContent).toBe(text);
    expect(engine.recommendDraft).not.toHaveBeenCalled();
  });

  it.each<[BundleState, Locale, string]>([
    [READY, 'en_US', 'Patch 25.24 data · Emerald+'],
    [READY, 'es_ES', 'Datos del parche 25.24 · Esmeralda+'],
    [{ status: 'offline', data: INDEX, publicPatch: '25.24' }, 'en_US', 'Offline: using saved data from patch 25.24.'],
  ])('heads the suggestions with the data line (%#)', (meta, locale, line) => {
    panel({ meta }, locale);
    expect(document.querySelector('.assistant__meta')?.textContent).toBe(line);
  });

  it('opens on the bans during a ban turn, on the counters otherwise, and then follows only the player', () => {
    panel({ draft: boardDraft({ pendingActionType: 'ban' }) });
    expect(selectedTab()).toBe('Suggested bans');
    cleanup();

    const { show } = panel({ draft: boardDraft({ pendingActionType: 'pick' }) });
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Counters', 'Safe', 'Your pool', 'Suggested bans']);
    expect(selectedTab()).toBe('Counters');
    show({ draft: boardDraft({ pendingActionType: 'ban' }) });
    expect(selectedTab()).toBe('Counters');
    fireEvent.click(screen.getByRole('tab', { name: 'Safe' }));
    expect(selectedTab()).toBe('Safe');
    expect(screen.getByRole('tab', { name: 'Safe' }).className).toBe('active');
  });

  it('gives empty lists without an assigned position, but still bans', () => {
    panel({ draft: boardDraft({ localPlayer: { assignedPosition: null } }) });
    const texts: string[] = [];
    for (const tab of ['Counters', 'Your pool', 'Safe']) {
      fireEvent.click(screen.getByRole('tab', { name: tab }));
      texts.push(document.querySelector('[role="tabpanel"]')?.textContent ?? '');
    }
    expect(texts).toEqual([
      'Your lane opponent is not known yet.',
      'Link your account to see suggestions from your pool.',
      'Nothing to suggest yet.',
    ]);
    fireEvent.click(screen.getByRole('tab', { name: 'Suggested bans' }));
    expect(document.querySelectorAll('.suggestions .suggestion').length).toBeGreaterThan(0);
    expect(document.querySelector('.suggestion .reasons li')?.textContent).toMatch(/^Very strong and popular: /);
    expect(document.querySelector('.suggestion .suggestion__wr')).toBeNull();
    expect(document.querySelector('.assistant > .muted.small')?.textContent).toBe('Data-ranked suggestions: the choice is yours.');
  });

  it('names the lane opponent, counters it, and restricts picks to the pickable champions', () => {
    const [opponent] = playing('middle');
    const draft = boardDraft({ enemies: [{ cellId: 5, championId: opponent ?? 0 }] });
    panel({ draft });
    expect(document.querySelector('.assistant__lane')?.textContent).toMatch(
      new RegExp(`^Probable opponent: ${NAMES.get(opponent ?? 0)} \\(\\d+\\.\\d%\\)$`),
    );
    const counters = suggestionNames();
    expect(counters.length).toBeGreaterThan(0);
    expect(document.querySelector('.suggestion .reasons li')?.textContent).toContain(`against ${NAMES.get(opponent ?? 0)}`);

    fireEvent.click(screen.getByRole('tab', { name: 'Safe' }));
    const safe = suggestionNames();
    const allowed = [...NAMES].filter(([, name]) => name === safe[1]).map(([id]) => id);
    cleanup();
    panel({ draft, pickable: allowed });
    fireEvent.click(screen.getByRole('tab', { name: 'Safe' }));
    expect(suggestionNames()).toEqual([safe[1]]);
  });

  it('fills the pool from the signed-in profile and tells a last pick', () => {
    const [mine, other] = playing('middle');
    const base = profileRecord();
    const entry = base.pool[0]!;
    const profile: Profile = {
      ...base,
      roles: { main: 'middle', secondary: null, shares: { middle: 1 } },
      pool: [
        { ...entry, championId: mine ?? 0, rank: 1 },
        { ...entry, championId: other ?? 0, comfort: 0.5, games: 12, wins: 6, rank: 2 },
      ],
    };
    const others = [...playing('top'), ...playing('jungle'), ...playing('bottom'), ...playing('utility')];
    const enemies = others.slice(0, 5).map((championId, i) => ({ cellId: 5 + i, championId }));
    const allies = boardDraft().allies.map((a, i) => ({ ...a, championId: others[5 + i] ?? null }));
    panel({ draft: boardDraft({ enemies, allies }), profile });
    expect(screen.getByText("You're the last pick: you can counter.").className).toBe('banner');
    fireEvent.click(screen.getByRole('tab', { name: 'Your pool' }));
    expect(suggestionNames().sort()).toEqual([NAMES.get(mine ?? 0), NAMES.get(other ?? 0)].sort());
  });

  it('runs the engine on a new draft or input, never on a tab switch or a tick of the countdown', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    localStorage.setItem('larkspiral.locale', 'en_US');
    const draft = boardDraft();
    const board = (next: Draft, metaVsPool = 0.5) => (
      <I18nProvider>
        <DraftView
          draft={next}
          champions={CHAMPIONS}
          pickable={null}
          profile={null}
          settings={{ tier: 'emerald_plus', metaVsPool, flashKey: 'F' }}
          onFlashKey={() => {}}
          meta={READY}
          traits={NO_TRAITS}
          tier="emerald_plus"
        />
      </I18nProvider>
    );
    const { rerender } = render(board(draft));
    const calls = () => vi.mocked(engine.recommendDraft).mock.calls.length;
    expect(calls()).toBe(1);
    fireEvent.click(screen.getByRole('tab', { name: 'Safe' }));
    act(() => vi.advanceTimersByTime(2_000));
    rerender(board(draft));
    expect(calls()).toBe(1);
    rerender(board({ ...draft, timerRemainingMs: 20_000 }));
    expect(calls()).toBe(2);
    rerender(board({ ...draft, timerRemainingMs: 20_000 }, 0.8));
    expect(calls()).toBe(3);
    const [, index, options] = vi.mocked(engine.recommendDraft).mock.calls[2] ?? [];
    expect(index).toBe(INDEX);
    expect(options).toMatchObject({ available: null, profile: null, metaVsPool: 0.8 });
  });
});

describe('SuggestionRow', () => {
  const base: Suggestion = {
    championId: 103,
    role: 'middle',
    score: 1,
    breakdown: { meta: 0, lane: 0, enemies: 0, synergy: 0, composition: 0, comfort: 0, uncertainty: 0 },
    winrate: 0.5234,
    ci: [0.5, 0.55],
    games: 1234,
    confidence: 'high',
    deltaVsLane: null,
    reasons: [{ code: 'LANE_ADVANTAGE', params: { opponent: 238, delta: 0.0234, games: 1234 } }],
  };

  it.each<[Partial<Suggestion>, Locale, string | null, string | null, string, string]>([
    [{}, 'en_US', null, null, '●', 'High'],
    [{ deltaVsLane: 0.0004, confidence: 'medium' }, 'en_US', '0.0%', 'good', '◐', 'Medium'],
    [{ deltaVsLane: -0.031, confidence: 'low' }, 'en_US', '\u22123.1%', 'bad', '○', 'Low'],
    [{ deltaVsLane: -0.031, confidence: 'insufficient' }, 'es_ES', '\u22123,1\u00a0%', 'bad', '–', 'Datos insuficientes'],
  ])('shows win rate, lane advantage and confidence (%#)', (fields, locale, delta, deltaClass, mark, tooltip) => {
    localStorage.setItem('larkspiral.locale', locale);
    render(
      <I18nProvider>
        <ul>
          <SuggestionRow suggestion={{ ...base, ...fields }} champions={CHAMPIONS} reasonText={(r) => r.code} />
        </ul>
      </I18nProvider>,
    );
    expect(document.querySelector('.suggestion strong')?.textContent).toBe('Ahri');
    expect(document.querySelector('.suggestion__wr')?.textContent).toBe(locale === 'en_US' ? '52.3%' : '52,3\u00a0%');
    const deltaEl = document.querySelector('.suggestion__head .good, .suggestion__head .bad');
    expect(deltaEl?.textContent ?? null).toBe(delta);
    expect(deltaEl?.className ?? null).toBe(deltaClass);
    const conf = document.querySelector('.conf') as HTMLElement;
    expect([conf.textContent, conf.title, conf.className]).toEqual([mark, tooltip, `conf conf--${fields.confidence ?? 'high'}`]);
    expect(document.querySelector('.reasons li')?.textContent).toBe('LANE_ADVANTAGE');
  });
});
