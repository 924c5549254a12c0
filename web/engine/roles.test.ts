import { describe, expect, it } from 'vitest';
import { isRole, ROLES } from './roles';

describe('roles', () => {
  it('keeps the fixed order and recognises only the five roles', () => {
    expect(ROLES).toEqual(['top', 'jungle', 'middle', 'bottom', 'utility']);
    expect(['top', 'utility', 'TOP', 'support', '', 3, null].map(isRole)).toEqual([
      true, true, false, false, false, false, false,
    ]);
  });
});
