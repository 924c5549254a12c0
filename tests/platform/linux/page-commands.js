// Run in the page by the end-to-end build: sends four client commands over the page's own wire
// and writes each answer into the page as "cmd-result <name> <ok> <value>" (the value's JSON with
// single quotes, so the escaped page-text dump stays easy to match). Its ids stay far above the
// page's own.
(() => {
  const bridge = window.__LARK_BRIDGE__;
  const pending = new Map();
  window.__LARK_BRIDGE__ = Object.freeze({
    answer(id, ok, value) {
      const name = pending.get(id);
      if (name === undefined) return bridge.answer(id, ok, value);
      pending.delete(id);
      const line = document.createElement('pre');
      line.textContent = `cmd-result ${name} ${ok} ${String(JSON.stringify(value)).replaceAll('"', "'")}`;
      document.body.appendChild(line);
    },
    callback: (callbackId, value) => bridge.callback(callbackId, value),
  });
  const calls = [
    ['lcu_local_identity', {}],
    ['lcu_import_runes', {
      request: {
        championName: 'Ahri', primaryStyleId: 8100, subStyleId: 8200,
        perkIds: [8112, 8139, 8138, 8135, 8226, 8210, 5008, 5008, 5002], replacePageId: null,
      },
    }],
    ['lcu_import_items', {
      request: { championId: 103, championName: 'Ahri', blocks: [{ name: 'Start', itemIds: [1056, 2003] }] },
    }],
    ['live_own_items', {}],
  ];
  calls.forEach(([cmd, args], i) => {
    const id = 900001 + i;
    pending.set(id, cmd);
    window.__LARK_IPC__.post(JSON.stringify({ id, cmd, args, key: window.__LARK_IPC__.key }));
  });
})();
