// The interface's one road to the product server: `apiRequest` adds the session token, sends
// JSON, checks the answer against its record and turns every failed exchange into an `ApiError`;
// `api` holds one member per operation. Nothing is retried, cached or timed out here: each caller
// decides what a failure means.
import type { z } from 'zod';
import {
  lcuVerifyResponseSchema,
  loadingReportSchema,
  matchPageSchema,
  meSchema,
  postgameReportSchema,
  profileSchema,
  type FeedbackRequest,
  type LcuVerifyRequest,
  type LcuVerifyResponse,
  type LoadingReport,
  type MatchPage,
  type MatchQuery,
  type Me,
  type PostgameReport,
  type Profile,
  type SettingsChange,
} from './records';

/** The product server's base address, a build setting; every request address starts with it. */
export const SERVER_BASE: string = __LARK_SERVER_ORIGIN__.replace(/\/+$/, '');

/** The interface's own codes, beside the server's `ApiErrorCode`s. */
export type ClientErrorCode = 'OFFLINE' | 'INTERNAL' | 'EXPORT_FAILED';

/** A failed exchange with the server: the answer's status (0 when none arrived) and a code. */
export class ApiError extends Error {
  readonly status: number;
  readonly code: string;

  constructor(status: number, code: string) {
    super(code);
    this.name = 'ApiError';
    this.status = status;
    this.code = code;
  }
}

export type ApiMethod = 'GET' | 'POST' | 'PATCH' | 'DELETE';

export interface ApiRequestOptions<S extends z.ZodType | null> {
  readonly method?: ApiMethod;
  readonly token?: string | null;
  readonly body?: unknown;
  /** The record the answer must match; null when the answer is not read. */
  readonly schema: S;
}

type Answer<S extends z.ZodType | null> = S extends z.ZodType ? z.output<S> : null;

/** The `code` inside an error body, taken as it comes; "INTERNAL" when there is none. */
async function errorCodeOf(response: Response): Promise<string> {
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    return 'INTERNAL';
  }
  if (typeof body !== 'object' || body === null || !('error' in body)) return 'INTERNAL';
  const error = body.error;
  if (typeof error !== 'object' || error === null || !('code' in error)) return 'INTERNAL';
  const code = error.code;
  if (code === null || code === undefined) return 'INTERNAL';
  return typeof code === 'string' ? code : JSON.stringify(code);
}

/**
 * Sends one request. Fails with `ApiError` when no answer arrived ("OFFLINE", status 0) or the
 * status is not 2xx; a 2xx body that is not JSON or does not match `schema` fails with that
 * parse or validation error unchanged.
 */
export async function apiRequest<S extends z.ZodType | null>(path: string, options: ApiRequestOptions<S>): Promise<Answer<S>> {
  const headers: Record<string, string> = {};
  if (typeof options.token === 'string' && options.token !== '') headers.Authorization = `Bearer ${options.token}`;
  const init: RequestInit = { method: options.method ?? 'GET', headers };
  if (options.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(options.body);
  }
  let response: Response;
  try {
    response = await fetch(`${SERVER_BASE}${path}`, init);
  } catch {
    throw new ApiError(0, 'OFFLINE');
  }
  if (!response.ok) throw new ApiError(response.status, await errorCodeOf(response));
  if (options.schema === null) return null as Answer<S>;
  const body: unknown = await response.json();
  return options.schema.parse(body) as Answer<S>;
}

const segment = encodeURIComponent;

/** The history query: the keys in the caller's order, absent ones left out, form-encoded. */
export function matchQueryText(query: MatchQuery): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined) params.append(key, String(value));
  }
  return params.toString();
}

async function exportText(token: string): Promise<string> {
  let response: Response;
  try {
    response = await fetch(`${SERVER_BASE}/v1/me/export`, { method: 'GET', headers: { Authorization: `Bearer ${token}` } });
  } catch {
    throw new ApiError(0, 'EXPORT_FAILED');
  }
  if (!response.ok) throw new ApiError(response.status, 'EXPORT_FAILED');
  try {
    return await response.text();
  } catch {
    // The answer broke off while it was read.
    throw new ApiError(response.status, 'EXPORT_FAILED');
  }
}

export const api = {
  verify: (request: LcuVerifyRequest, token: string | null): Promise<LcuVerifyResponse> =>
    apiRequest('/v1/auth/lcu-verify', { method: 'POST', body: request, token, schema: lcuVerifyResponseSchema }),
  me: (token: string): Promise<Me> => apiRequest('/v1/me', { token, schema: meSchema }),
  profile: (token: string, puuid: string): Promise<Profile> =>
    apiRequest(`/v1/profile/${segment(puuid)}`, { token, schema: profileSchema }),
  settings: (token: string, partial: SettingsChange): Promise<Me> =>
    apiRequest('/v1/me/settings', { method: 'PATCH', body: partial, token, schema: meSchema }),
  activate: (token: string, puuid: string): Promise<Me> =>
    apiRequest(`/v1/me/accounts/${segment(puuid)}/activate`, { method: 'POST', token, schema: meSchema }),
  unlink: (token: string, puuid: string): Promise<Me> =>
    apiRequest(`/v1/me/accounts/${segment(puuid)}`, { method: 'DELETE', token, schema: meSchema }),
  refresh: (token: string, puuid: string): Promise<null> =>
    apiRequest(`/v1/profile/${segment(puuid)}/refresh`, { method: 'POST', token, schema: null }),
  logout: (token: string): Promise<null> => apiRequest('/v1/auth/logout', { method: 'POST', token, schema: null }),
  exportData: exportText,
  deleteMe: (token: string): Promise<null> => apiRequest('/v1/me', { method: 'DELETE', token, schema: null }),
  loading: (token: string): Promise<LoadingReport> =>
    apiRequest('/v1/recommendations/loading', { method: 'POST', token, schema: loadingReportSchema }),
  history: (token: string, query: MatchQuery): Promise<MatchPage> =>
    apiRequest(`/v1/matches?${matchQueryText(query)}`, { token, schema: matchPageSchema }),
  postgame: (token: string, matchId: string): Promise<PostgameReport> =>
    apiRequest(`/v1/matches/${segment(matchId)}/postgame`, { token, schema: postgameReportSchema }),
  feedback: (token: string, request: FeedbackRequest): Promise<null> =>
    apiRequest('/v1/feedback', { method: 'POST', body: request, token, schema: null }),
} as const;

/** The code a caller reports for any failure: an `ApiError`'s code, else "INTERNAL". */
export function failureCode(error: unknown): string {
  return error instanceof ApiError ? error.code : 'INTERNAL';
}
