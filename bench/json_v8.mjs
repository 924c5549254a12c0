// V8's JSON.parse and JSON.stringify of the same champ-select frames that bench_events reads (the
// golden frame with its timer and counter changed), on one core, in rounds after a warm-up. One
// process differs from the next far more than its rounds differ (on one machine here about one
// process in three ran some 35% slower, round after round), so it runs several processes one after
// another and prints the median and the range of all their rounds.
//
//   node bench/json_v8.mjs [--seconds S] [--rounds N] [--processes P] [--against EVENTS.json]
//
// With --against, the JSON that `bench_events --benchmark_out_format=json` wrote in the same run,
// it then prints the event path beside its three anchors (nlohmann-json's parse + dump, its
// check-only pass, V8), each as the median and range of its repetitions, with the event path's
// ratio to each, and the machine's load when the native run began.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function options(argv) {
  const out = { seconds: 1, rounds: 2, processes: 5, against: null, child: false };
  for (let i = 0; i < argv.length; i += 1) {
    const value = argv[i + 1];
    if (argv[i] === '--child') {
      out.child = true;
      continue;
    }
    if (argv[i] === '--seconds') out.seconds = Number(value);
    else if (argv[i] === '--rounds') out.rounds = Number(value);
    else if (argv[i] === '--processes') out.processes = Number(value);
    else if (argv[i] === '--against') out.against = value;
    else throw new Error(`unknown argument ${argv[i]}`);
    i += 1;
  }
  const whole = (n) => Number.isInteger(n) && n > 0;
  if (!(out.seconds > 0) || !whole(out.rounds) || !whole(out.processes)) {
    throw new Error('--seconds, --rounds and --processes take positive numbers');
  }
  return out;
}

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

// Bytes of frames per second over one round.
function round(seconds) {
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
  return bytes / elapsed;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function summary(rates) {
  return { median: median(rates), min: Math.min(...rates), max: Math.max(...rates) };
}

const mb = (rate) => (rate / 1e6).toFixed(1);
const range = (s) => `${mb(s.min)}-${mb(s.max)}`;

// The bytes_per_second of every repetition of one benchmark in Google Benchmark's JSON.
function nativeRates(report, name) {
  const rates = report.benchmarks
    .filter((b) => b.run_name === name && b.run_type === 'iteration' && !b.error_occurred)
    .map((b) => b.bytes_per_second);
  if (rates.length === 0) throw new Error(`${name} is missing from the benchmark's JSON`);
  return summary(rates);
}

const opts = options(process.argv.slice(2));
if (opts.child) {
  round(Math.min(0.5, opts.seconds)); // warm-up: the optimising compiler settles first
  console.log(JSON.stringify(Array.from({ length: opts.rounds }, () => round(opts.seconds))));
  process.exit(0);
}
const loadBefore = loadavg()[0];
const rates = [];
for (let p = 0; p < opts.processes; p += 1) {
  const args = ['--child', '--seconds', String(opts.seconds), '--rounds', String(opts.rounds)];
  const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), ...args], {
    encoding: 'utf8',
  });
  rates.push(...JSON.parse(out));
}
const v8 = summary(rates);
console.log(
  `  V8 JSON.parse + stringify  ${mb(v8.median)} MB/s median, ${range(v8)} MB/s over ` +
    `${opts.processes} processes of ${opts.rounds} rounds of ${opts.seconds} s  (node ` +
    `${process.version}, ${frameBytes} bytes, load ${loadBefore.toFixed(2)})`,
);

if (opts.against) {
  const report = JSON.parse(readFileSync(opts.against, 'utf8'));
  const ours = nativeRates(report, 'BM_ChampSelectFrame_ParseRouteWrite');
  const rows = [
    ['frame -> page event', ours],
    ['nlohmann parse + dump', nativeRates(report, 'BM_ChampSelectFrame_NlohmannParseDump')],
    ['nlohmann accept (check only)', nativeRates(report, 'BM_ChampSelectFrame_NlohmannAccept')],
    ['V8 JSON.parse + stringify', v8],
  ];
  const load = report.context?.load_avg?.[0];
  console.log(
    `\nchamp-select frame (${frameBytes} bytes), one core, one run` +
      (load === undefined ? '' : `; load average ${load.toFixed(2)} when it began`) +
      (load >= 1 ? ' (a busy machine: not a quiet-machine figure)' : '') +
      ':',
  );
  console.log(
    `  ${''.padEnd(30)}${'MB/s'.padStart(9)}  ${'range'.padEnd(15)}${'us/frame'.padStart(9)}` +
      '  event path vs it',
  );
  for (const [name, s] of rows) {
    const ratio = s === ours ? '' : `${(ours.median / s.median).toFixed(2)} x`;
    console.log(
      `  ${name.padEnd(30)}${mb(s.median).padStart(9)}  ${range(s).padEnd(15)}` +
        `${((frameBytes / s.median) * 1e6).toFixed(1).padStart(9)}  ${ratio.padStart(10)}`,
    );
  }
  console.log('  (medians of the repetitions or rounds; range: slowest to fastest)');
}
