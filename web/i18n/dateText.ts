// The server's date texts as the page reads them. Only forms that every web view's date parser
// reads the same way are taken: a calendar date and a time of day, "T" or one blank between them,
// seconds and a fraction optional, then "Z", an offset (+01:00 or +0100) or nothing (local time).
// Anything else, and any impossible date such as 30 February, reads as no date at all.
const DATE_TEXT =
  /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$/i;

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** Milliseconds since 1970 of a date text, or null when it is not one. */
export function parseDateText(text: string): number | null {
  const match = DATE_TEXT.exec(text);
  if (!match) return null;
  const [, y, mo, d, h, mi, s = '00', fraction = '', zone = ''] = match as unknown as string[];
  const year = Number(y);
  const month = Number(mo);
  const day = Number(d);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (Number(h) > 23 || Number(mi) > 59 || Number(s) > 59) return null;
  let offset = '';
  if (zone.toUpperCase() === 'Z') offset = 'Z';
  else if (zone !== '') {
    const digits = zone.slice(1).replace(':', '');
    if (digits.length !== 4 && digits.length !== 2) return null;
    const hours = digits.slice(0, 2);
    const minutes = digits.length === 4 ? digits.slice(2) : '00';
    if (Number(hours) > 23 || Number(minutes) > 59) return null;
    offset = `${zone[0]}${hours}:${minutes}`;
  }
  // Rewritten into the one form the language itself defines, milliseconds at most.
  const millis = (fraction + '000').slice(0, 3);
  const time = Date.parse(`${y}-${mo}-${d}T${h}:${mi}:${s}.${millis}${offset}`);
  return Number.isFinite(time) ? time : null;
}
