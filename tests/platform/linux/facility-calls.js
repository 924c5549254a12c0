// Run in the page by the end-to-end build (facilities.test.sh): sends every command the interface
// uses through the page's own wire, one at a time, and checks that each answer has the shape the
// interface reads; then the calls that must be refused. Writes "call <label> pass|FAIL <answer>"
// lines into the page, then "calls-done <failures>", and finally restarts the program.
// After that restart (seen as the autostart entry this run left switched on) it writes
// "restarted-run" and opens a page of another origin, which sends one call with the right key.
(async () => {
  const bridge = window.__LARK_BRIDGE__;
  const ipc = window.__LARK_IPC__;
  const pending = new Map();
  const deliveries = [];
  const HANDLER = 900900;
  window.__LARK_BRIDGE__ = Object.freeze({
    answer(id, ok, value) {
      const waiter = pending.get(id);
      if (waiter === undefined) return bridge.answer(id, ok, value);
      pending.delete(id);
      waiter({ ok, value });
    },
    callback(callbackId, value) {
      if (callbackId === HANDLER) deliveries.push(value);
      else bridge.callback(callbackId, value);
    },
  });
  let nextId = 900001;
  const send = (cmd, args, key = ipc.key, waitMs = 20000) =>
    new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      setTimeout(() => {
        if (pending.delete(id)) resolve({ dropped: true });
      }, waitMs);
      ipc.post(JSON.stringify({ id, cmd, args, key }));
    });
  const show = (text) => {
    const line = document.createElement('pre');
    line.textContent = text;
    document.body.appendChild(line);
  };
  const quote = (v) => String(JSON.stringify(v)).replaceAll('"', "'").slice(0, 160);
  let failures = 0;
  const expect = async (label, cmd, args, check) => {
    const answer = await send(cmd, args);
    const good = !answer.dropped && check(answer);
    if (!good) failures += 1;
    show(`call ${label} ${good ? 'pass' : 'FAIL'} ${answer.dropped ? 'no answer' : `${answer.ok} ${quote(answer.value)}`}`);
    return answer;
  };
  const ok = (test) => (a) => a.ok === true && test(a.value);
  const isNull = (v) => v === null;
  const isId = (v) => Number.isInteger(v) && v > 0;
  const fails = (test) => (a) => a.ok === false && typeof a.value === 'string' && test(a.value);
  const says = (text) => fails((v) => v === text);
  // A refusal of the host's own (an argument or a resource), never "not found" or "not allowed".
  const handled = fails((v) => !/not found|not allowed/.test(v));

  const afterRestart = await send('plugin:autostart|is_enabled', {});
  if (afterRestart.ok && afterRestart.value === true) {
    await send('plugin:autostart|disable', {});
    show('restarted-run');
    // Another origin: a page that is not the host's own, holding the right key, gets no grant.
    // The test serves that page on loopback and puts its address in `window.__OTHER_ORIGIN__`.
    setTimeout(() => {
      window.location.href = `${window.__OTHER_ORIGIN__}#${ipc.key}`;
    }, 800);
    return;
  }

  // The interface's own commands.
  await expect('lcu_replay', 'lcu_replay', {}, ok(Array.isArray));
  const token = 'T'.repeat(32);
  await expect('session_store', 'session_store', { token }, ok(isNull));
  await expect('session_load', 'session_load', {}, ok((v) => v === token));
  await expect('session_clear', 'session_clear', {}, ok(isNull));
  await expect('session_load cleared', 'session_load', {}, ok(isNull));
  await expect('save_export', 'save_export', { contents: '{"e2e":true}' }, ok((v) => typeof v === 'string' && v.startsWith('/')));
  await expect('set_tray_labels', 'set_tray_labels', { show: 'Show Larkspiral', quit: 'Quit' }, ok(isNull));
  await expect('set_close_to_tray', 'set_close_to_tray', { enabled: false }, ok(isNull));
  await expect('live_own_items', 'live_own_items', {}, (a) => a.ok ? a.value === null || Array.isArray(a.value) : typeof a.value === 'string');
  const noClient = says('not_connected');
  await expect('lcu_local_identity', 'lcu_local_identity', {}, (a) => (a.ok && a.value === null) || noClient(a));
  await expect('lcu_import_runes', 'lcu_import_runes', {
    request: { championName: 'Ahri', primaryStyleId: 8100, subStyleId: 8200, perkIds: [8112, 8139, 8138, 8135, 8226, 8210, 5008, 5008, 5002], replacePageId: null },
  }, noClient);
  await expect('lcu_import_items', 'lcu_import_items', {
    request: { championId: 103, championName: 'Ahri', blocks: [{ name: 'Start', itemIds: [1056, 2003] }] },
  }, noClient);

  // The event facility: listen, a delivery to the listener, release.
  const listened = await expect('event listen', 'plugin:event|listen', { event: 'e2e-ping', target: { kind: 'Any' }, handler: HANDLER }, ok(isId));
  await expect('event emit', 'plugin:event|emit', { event: 'e2e-ping', payload: { n: 1 } }, ok(isNull));
  await expect('event emit_to', 'plugin:event|emit_to', { target: { kind: 'Any' }, event: 'e2e-ping', payload: { n: 2 } }, ok(isNull));
  await new Promise((r) => setTimeout(r, 300));
  const delivered = deliveries.map((d) => d && d.payload && d.payload.n).join(',');
  if (delivered !== '1,2') failures += 1;
  show(`call event delivery ${delivered === '1,2' ? 'pass' : 'FAIL'} ${delivered}`);
  await expect('event unlisten', 'plugin:event|unlisten', { event: 'e2e-ping', eventId: listened.value }, ok(isNull));

  // Autostart: off in a fresh home, on, off, and on again (left on for the restart below).
  await expect('autostart is_enabled', 'plugin:autostart|is_enabled', {}, ok((v) => v === false));
  await expect('autostart enable', 'plugin:autostart|enable', {}, ok(isNull));
  await expect('autostart is_enabled on', 'plugin:autostart|is_enabled', {}, ok((v) => v === true));
  await expect('autostart disable', 'plugin:autostart|disable', {}, ok(isNull));
  await expect('autostart is_enabled off', 'plugin:autostart|is_enabled', {}, ok((v) => v === false));

  // The updater: a build tree is no install of the user's, so there is never an update; the
  // resource ids (signed numbers, as the page's reader stores them) reach the updater itself.
  await expect('updater check', 'plugin:updater|check', {}, ok(isNull));
  await expect('updater download_and_install', 'plugin:updater|download_and_install', { onEvent: '__CHANNEL__:900901', rid: 1 }, says('resource id 1 is invalid'));
  await expect('updater download', 'plugin:updater|download', { onEvent: '__CHANNEL__:900902', rid: 2 }, says('resource id 2 is invalid'));
  await expect('updater install', 'plugin:updater|install', { updateRid: 3, bytesRid: 4 }, says('resource id 3 is invalid'));
  await expect('updater bad rid', 'plugin:updater|download', { onEvent: '__CHANNEL__:900903', rid: 0 }, handled);

  // Refused: outside the grants, unknown, and a wrong key (dropped without an answer).
  await expect('resources close', 'plugin:resources|close', { rid: 1 }, says('Command plugin:resources|close not allowed by ACL'));
  await expect('process exit', 'plugin:process|exit', { code: 3 }, says('Command plugin:process|exit not allowed by ACL'));
  await expect('window close', 'plugin:window|close', {}, says('Command plugin:window|close not allowed by ACL'));
  await expect('unknown own command', 'lcu_teleport', {}, says('Command lcu_teleport not found'));
  const wrongKey = await send('lcu_replay', {}, '0'.repeat(64), 1500);
  if (!wrongKey.dropped) failures += 1;
  show(`call wrong key ${wrongKey.dropped ? 'pass' : 'FAIL'} ${wrongKey.dropped ? 'no answer' : quote(wrongKey)}`);

  await send('plugin:autostart|enable', {});
  show(`calls-done ${failures}`);
  // Time for the test to read the page before it goes.
  await new Promise((r) => setTimeout(r, 1200));
  const restart = await send('plugin:process|restart', {});
  show(`call process restart FAIL ${quote(restart)}`);
})();
