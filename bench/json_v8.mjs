// The second anchor of the event benchmark: V8's JSON.parse and JSON.stringify of the same
// champ-select frames that bench_events reads (the golden frame with its timer and counter
// changed), on one core. Usage: node bench/json_v8.mjs [seconds]
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const base = readFileSync(
  join(here, '..', 'tests', 'fixtures', 'contract', 'frames', 'champ-select-session.json'),
  'utf8',
);
const frames = [];
for (let i = 0; i < 16; i += 1) {
  frames.push(
    base
      .replace('"adjustedTimeLeftInPhase":27431.5', `"adjustedTimeLeftInPhase":${27431 - i * 997}.25`)
      .replace('"counter":17', `"counter":${17 + i}`),
  );
}
const frameBytes = Buffer.byteLength(frames[0]);

function run(seconds) {
  const deadline = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  let count = 0;
  let bytes = 0;
  let written = 0;
  const start = process.hrtime.bigint();
  while ((count & 255) !== 0 || process.hrtime.bigint() < deadline) {
    const frame = frames[count % frames.length];
    written += JSON.stringify(JSON.parse(frame)).length;
    bytes += Buffer.byteLength(frame);
    count += 1;
  }
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  if (written === 0) throw new Error('nothing written');
  return { perSecond: bytes / elapsed, perFrame: elapsed / count };
}

const seconds = Number(process.argv[2] ?? 2);
run(Math.min(0.5, seconds)); // warm-up: the optimising compiler settles first
const result = run(seconds);
console.log(
  `  V8 JSON.parse + stringify ${(result.perSecond / 1e6).toFixed(1).padStart(8)} MB/s  ` +
    `${(result.perFrame * 1e6).toFixed(1).padStart(6)} us/frame  (node ${process.version}, ` +
    `${frameBytes} bytes)`,
);
