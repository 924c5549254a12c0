/** The five roles, always handled in this order. */
export const ROLES = ['top', 'jungle', 'middle', 'bottom', 'utility'] as const;
export type Role = (typeof ROLES)[number];

export function isRole(value: unknown): value is Role {
  return typeof value === 'string' && (ROLES as readonly string[]).includes(value);
}
