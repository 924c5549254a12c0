/** The platforms the product serves: key, badge label and the client region that maps to it. */
export const PLATFORMS = [
  { region: 'EUW', key: 'euw1', label: 'EUW' },
  { region: 'EUNE', key: 'eun1', label: 'EUNE' },
  { region: 'NA', key: 'na1', label: 'NA' },
  { region: 'KR', key: 'kr', label: 'KR' },
  { region: 'JP', key: 'jp1', label: 'JP' },
  { region: 'BR', key: 'br1', label: 'BR' },
  { region: 'LAN', key: 'la1', label: 'LAN' },
  { region: 'LAS', key: 'la2', label: 'LAS' },
  { region: 'OCE', key: 'oc1', label: 'OCE' },
  { region: 'TR', key: 'tr1', label: 'TR' },
  { region: 'RU', key: 'ru', label: 'RU' },
  { region: 'ME', key: 'me1', label: 'ME' },
  { region: 'SG', key: 'sg2', label: 'SEA' },
  { region: 'TW', key: 'tw2', label: 'TW' },
  { region: 'VN', key: 'vn2', label: 'VN' },
] as const;

export type Platform = (typeof PLATFORMS)[number]['key'];
export const PLATFORM_KEYS: readonly Platform[] = PLATFORMS.map((row) => row.key);

export type UnsupportedReason = 'pbe' | 'unsupported' | 'unknown';
export type RegionResult =
  | { supported: true; platform: Platform }
  | { supported: false; reason: UnsupportedReason };

export function isPlatform(value: unknown): value is Platform {
  return typeof value === 'string' && (PLATFORM_KEYS as readonly string[]).includes(value);
}

export function platformLabel(platform: Platform): string {
  return PLATFORMS.find((row) => row.key === platform)?.label ?? platform;
}

// Regions whose players use another company's client.
const OTHER_CLIENT_REGIONS = new Set(['TENCENT', 'CN', 'GARENA']);

export function regionToPlatform(region: string | null): RegionResult {
  if (region === null || region === '') return { supported: false, reason: 'unknown' };
  const r = region.trim().toUpperCase();
  if (r === 'PBE') return { supported: false, reason: 'pbe' };
  if (OTHER_CLIENT_REGIONS.has(r)) return { supported: false, reason: 'unsupported' };
  const row = PLATFORMS.find((p) => p.region === r);
  return row ? { supported: true, platform: row.key } : { supported: false, reason: 'unknown' };
}
