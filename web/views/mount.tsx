import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { I18nProvider } from '../i18n/I18nProvider';
import { App } from './App';

/** Mounts the interface into the page's "root" element. */
export function mount(doc: Document = document): Root {
  const element = doc.getElementById('root');
  if (!element) throw new Error('Missing #root element');
  const root = createRoot(element);
  root.render(
    <StrictMode>
      <I18nProvider>
        <App />
      </I18nProvider>
    </StrictMode>,
  );
  return root;
}
