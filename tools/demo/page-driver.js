// Run in the page by the demo (tools/demo.sh): plays the player's part once the setup shows,
// slowly enough to follow. It presses "Import runes", answers the replacement question with
// "Replace", then presses "Import build", bringing each into view first. It only clicks what the
// page shows; every command goes through the page's own code.
(() => {
  const PAUSE_MS = 3000;
  const setup = () => document.querySelector('.setup');
  const runeActions = () => setup()?.querySelector(':scope > .setup-actions') ?? null;
  const runesDone = () => runeActions()?.querySelector(':scope > .good') ?? null;
  const SKIP = 'skip';
  const steps = [
    // The rune import button, once the setup is on screen.
    () => runeActions()?.querySelector(':scope > button.primary:not([disabled])'),
    // Replace, in the confirmation that full rune pages bring (none when a page was free).
    () => runeActions()?.querySelector('.confirm button.primary') ?? (runesDone() ? SKIP : null),
    // The build import, once the rune page is in.
    () => (runesDone() ? setup()?.querySelector('.setup-block .setup-actions > button.primary') : null),
  ];
  let step = 0;
  let seenAt = 0;
  const timer = setInterval(() => {
    if (step >= steps.length) {
      clearInterval(timer);
      return;
    }
    const target = steps[step]();
    if (target === SKIP) {
      step += 1;
      return;
    }
    if (!target) {
      seenAt = 0;
      return;
    }
    if (seenAt === 0) {
      seenAt = Date.now();
      target.scrollIntoView({ block: 'center', behavior: 'smooth' });
      return;
    }
    if (Date.now() - seenAt < PAUSE_MS) return;
    target.click();
    step += 1;
    seenAt = 0;
    // Bring the result of the press into view too.
    setTimeout(() => {
      const shown = runeActions()?.querySelector('.confirm, :scope > .good, :scope > .bad');
      if (step < 3) shown?.scrollIntoView({ block: 'center', behavior: 'smooth' });
      else setup()?.querySelector('.setup-block .setup-actions')?.scrollIntoView({ block: 'center', behavior: 'smooth' });
    }, 400);
  }, 250);
})();
