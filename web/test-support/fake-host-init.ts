// Entry of the one-file fake host for browser tests (built by tools/build-fake-host.mjs): installs
// the fake host before any page script runs and exposes it as `window.__LARK_FAKE_HOST__`.
import { installFakeHost, type FakeHost } from './fake-host';

declare global {
  var __LARK_FAKE_HOST__: FakeHost | undefined;
}

globalThis.__LARK_FAKE_HOST__ = installFakeHost({
  sealed: true,
  log: (line) => console.error(line),
});
