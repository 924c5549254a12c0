import { useRef, useState } from 'react';
import { useI18n } from '../../i18n';

const NOTICES_PATH = '/THIRD_PARTY_NOTICES.txt';

async function fetchNotices(): Promise<string> {
  try {
    const answer = await fetch(NOTICES_PATH);
    return answer.ok ? await answer.text() : '';
  } catch {
    return '';
  }
}

/** The licence notices of the embedded files, fetched the first time the block is opened. */
export function LicencesPanel() {
  const { t } = useI18n();
  const [text, setText] = useState<string | null>(null);
  const loaded = useRef(false);

  const onToggle = (open: boolean) => {
    // Once a text (even an empty one) is in, opening again asks for nothing.
    if (!open || loaded.current) return;
    void fetchNotices().then((notices) => {
      loaded.current = true;
      setText(notices);
    });
  };

  return (
    <details className="licences" onToggle={(event) => onToggle(event.currentTarget.open)}>
      <summary>{t('settings.licences')}</summary>
      <pre>{text ?? t('assistant.loading')}</pre>
    </details>
  );
}
