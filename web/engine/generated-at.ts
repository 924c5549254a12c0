/** The stamp of a result: the given time, or now; an invalid time gives the epoch, never a throw. */
export function generatedAt(now: Date | number | undefined): string {
  const date = now === undefined ? new Date() : new Date(now);
  return Number.isNaN(date.getTime()) ? new Date(0).toISOString() : date.toISOString();
}
