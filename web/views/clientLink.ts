// The one place the views take the client link's names from. Until the client
// state holder lands these are stand-ins with the final names and shapes; a
// plain-browser page never leaves the initial state anyway.
import { useState } from 'react';
import type { Role } from '../engine/roles';

export type ClientView = 'home' | 'queue' | 'draft' | 'loading' | 'in_game' | 'reconnecting' | 'post_game';
export type UnsupportedReason = 'pbe' | 'unsupported' | 'unknown';
export type PlatformKey = string;

export type ConnectionState =
  | { readonly status: 'searching' }
  | { readonly status: 'connected'; readonly platform: PlatformKey }
  | { readonly status: 'unsupported'; readonly reason: UnsupportedReason };

export type DraftPhase = 'PLANNING' | 'BAN_PICK' | 'FINALIZATION' | 'GAME_STARTING' | 'UNKNOWN';

export interface Seat {
  readonly cellId: number;
  readonly assignedPosition: Role | null;
  readonly championId: number | null;
  readonly hoverChampionId: number | null;
}

export interface Draft {
  readonly queueId: number | null;
  readonly isCustomGame: boolean;
  readonly localPlayer: Seat;
  readonly allies: readonly (Seat & { readonly allyIndex: number })[];
  readonly enemies: readonly { readonly cellId: number; readonly championId: number | null }[];
  readonly bans: { readonly ally: readonly number[]; readonly enemy: readonly number[] };
  readonly phase: DraftPhase;
  readonly timerRemainingMs: number | null;
  readonly receivedAt: number;
  readonly pendingActionType: 'ban' | 'pick' | null;
}

export interface ClientState {
  readonly connection: ConnectionState;
  readonly view: ClientView;
  readonly gameflowPhase: string | null;
  readonly queueId: number | null;
  readonly isCustomGame: boolean;
  readonly snapshot: unknown;
  readonly draft: Draft | null;
  readonly snapshotReceivedAt: number;
  readonly pickableChampionIds: readonly number[] | null;
}

const INITIAL_CLIENT_STATE: ClientState = {
  connection: { status: 'searching' },
  view: 'home',
  gameflowPhase: null,
  queueId: null,
  isCustomGame: false,
  snapshot: null,
  draft: null,
  snapshotReceivedAt: 0,
  pickableChampionIds: null,
};

export function useClientState(): ClientState {
  return useState(INITIAL_CLIENT_STATE)[0];
}

const PLATFORM_LABELS: Readonly<Record<string, string>> = {
  euw1: 'EUW', eun1: 'EUNE', na1: 'NA', kr: 'KR', jp1: 'JP', br1: 'BR', la1: 'LAN', la2: 'LAS', oc1: 'OCE',
  tr1: 'TR', ru: 'RU', me1: 'ME', sg2: 'SEA', tw2: 'TW', vn2: 'VN',
};

export function platformLabel(platform: PlatformKey): string {
  return PLATFORM_LABELS[platform] ?? platform;
}
