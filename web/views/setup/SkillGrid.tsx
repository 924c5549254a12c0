import { useI18n } from '../../i18n/I18nProvider';

const SKILL_ROWS = ['Q', 'W', 'E', 'R'] as const;

/** The skill order as a grid: one column per level, one row per skill, the skill taken marked. */
export function SkillGrid({ order }: { readonly order: string }) {
  const { t } = useI18n();
  const levels = [...order];
  return (
    <table className="skill-grid" aria-label={t('setup.skills')}>
      <thead>
        <tr>
          <th />
          {levels.map((_, i) => (
            <th key={i} scope="col">
              {i + 1}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {SKILL_ROWS.map((skill) => (
          <tr key={skill}>
            <th scope="row">{skill}</th>
            {levels.map((taken, i) =>
              taken === skill ? (
                <td key={i} className={`on on--${skill}`}>
                  {skill}
                </td>
              ) : (
                <td key={i} />
              ),
            )}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
