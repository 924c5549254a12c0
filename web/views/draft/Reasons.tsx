import type { Reason } from '../../engine';

/** The engine's reasons, one line each, in the engine's order. */
export function Reasons({ reasons, reasonText }: { readonly reasons: readonly Reason[]; readonly reasonText: (reason: Reason) => string }) {
  return (
    <ul className="reasons">
      {reasons.map((reason, i) => (
        <li key={i}>{reasonText(reason)}</li>
      ))}
    </ul>
  );
}
