// Starts the demo's product server and static-data service (test-support/demo-services.ts) on
// the given loopback ports, prints "demo services ready", and runs until it is interrupted.
//
//   node tools/demo-services.mjs SERVER_PORT STATIC_PORT
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const [serverPort, staticPort] = process.argv.slice(2).map(Number);
if (!(serverPort > 0 && staticPort > 0)) {
  console.error('usage: node tools/demo-services.mjs SERVER_PORT STATIC_PORT');
  process.exit(2);
}

const { module } = await runnerImport(resolve(web, 'test-support/demo-services.ts'), {
  configFile: false,
  root: web,
  logLevel: 'warn',
});
const services = await module.startDemoServices({ server: serverPort, static: staticPort });
console.log(`demo services ready: ${services.productServer.origin} ${services.staticData.origin}`);

const stop = async () => {
  await services.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
