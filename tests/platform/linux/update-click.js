// Run in the page by the end-to-end build (update.test.sh) once the update banner shows: presses
// its button, and writes the download's progress as it arrives on the page's channel
// ("progress <event> <bytes so far> of <length>"), which the interface itself does not show.
(() => {
  const bridge = window.__LARK_BRIDGE__;
  const line = document.createElement('pre');
  document.body.appendChild(line);
  let length = null;
  let received = 0;
  window.__LARK_BRIDGE__ = Object.freeze({
    answer: (id, ok, value) => bridge.answer(id, ok, value),
    callback(callbackId, value) {
      const message = value && value.message;
      if (message && message.event === 'Started') length = message.data.contentLength;
      if (message && message.event === 'Progress') received += message.data.chunkLength;
      if (message) line.textContent = `progress ${message.event} ${received} of ${length}`;
      bridge.callback(callbackId, value);
    },
  });
  // A moment to look at the offer first.
  setTimeout(() => document.querySelector('.update button').click(), 1000);
})();
