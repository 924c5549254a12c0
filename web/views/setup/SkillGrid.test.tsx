// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { I18nProvider } from '../../i18n/I18nProvider';
import { SkillGrid } from './SkillGrid';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

it('marks the skill taken at each level in its row', () => {
  localStorage.setItem('larkspiral.locale', 'es_ES');
  render(
    <I18nProvider>
      <SkillGrid order="QWEQQRQEQEREEWWRWW" />
    </I18nProvider>,
  );
  const table = screen.getByRole('table', { name: 'Habilidades' });
  const head = [...table.querySelectorAll('thead th')].map((th) => th.textContent);
  expect(head).toEqual(['', ...Array.from({ length: 18 }, (_, i) => String(i + 1))]);
  const rows = [...table.querySelectorAll('tbody tr')].map((tr) =>
    [...tr.children].map((cell) => (cell.tagName === 'TH' ? cell.textContent : cell.className === '' ? '.' : cell.textContent)).join(''),
  );
  expect(rows).toEqual(['QQ..QQ.Q.Q.........', 'W.W...........WW.WW', 'E..E....E.E.EE.....', 'R.....R....R....R..']);
  expect([...table.querySelectorAll('.on--R')].map((td) => td.className)).toEqual(['on on--R', 'on on--R', 'on on--R']);
});
