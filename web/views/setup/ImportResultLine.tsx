import type { ImportState } from './importState';

/** The outcome of an import: a status when it worked, an alert when it failed. */
export function ImportResultLine({ state }: { readonly state: ImportState }) {
  if (state.kind === 'done') {
    return (
      <p className="good small" role="status">
        {state.text}
      </p>
    );
  }
  if (state.kind === 'error') {
    return (
      <p className="bad small" role="alert">
        {state.text}
      </p>
    );
  }
  return null;
}
