// Run in the page by the end-to-end build: keeps client commands in flight, a new call every
// 50 ms, so the program always has answers on their way when it is told to end.
(() => {
  let id = 800000;
  const send = (cmd) =>
    window.__LARK_IPC__.post(JSON.stringify({ id: ++id, cmd, args: {}, key: window.__LARK_IPC__.key }));
  setInterval(() => {
    send('lcu_local_identity');
    send('live_own_items');
  }, 50);
  const mark = document.createElement('pre');
  mark.textContent = 'slow commands running';
  document.body.appendChild(mark);
})();
