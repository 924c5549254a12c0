export interface SetupIconProps {
  readonly src: string | null;
  readonly title: string;
  readonly small?: boolean;
}

/** A rune, item or spell picture; an empty box with the title when there is no picture. */
export function SetupIcon({ src, title, small = false }: SetupIconProps) {
  const size = small ? 'setup-icon setup-icon--sm' : 'setup-icon';
  if (src === null) return <span className={`${size} setup-icon--empty`} title={title} />;
  return (
    <span className={size}>
      <img src={src} alt={title} title={title} loading="lazy" />
    </span>
  );
}
