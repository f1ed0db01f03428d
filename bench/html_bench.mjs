// Figures of the replay page: makes a page of a long run, prints its size and how long
// the tool took, then in headless Chromium the time to open it, to reach displays from
// the slider, to step, and the pace of UltraHigh. Run by scripts/bench.sh --html.
//   node bench/html_bench.mjs --tool PATH [--displays N] [--jumps N]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// The browser test's npm packages (npm ci --prefix tests/html).
const puppeteer = createRequire(path.join(repo, 'tests/html/package.json'))('puppeteer-core');
const { values: options } = parseArgs({
  options: {
    tool: { type: 'string' },
    displays: { type: 'string', default: '100000' },
    jumps: { type: 'string', default: '200' },
    machine: { type: 'string', default: 'tests/html/fixtures/sweep_forever.txt' },
  },
});
if (!options.tool) throw new Error('--tool PATH is needed');
const displays = Number(options.displays);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-html-bench-'));
const chromium = process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium';

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p / 100 * sorted.length))];
}
function describe(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const f = (x) => x.toFixed(2);
  return `median ${f(percentile(sorted, 50))} ms, 95th ${f(percentile(sorted, 95))} ms, worst ${f(sorted.at(-1))} ms`;
}

const page = path.join(scratch, 'long.html');
let started = performance.now();
const made = spawnSync(options.tool, ['--html', '--max-displays', String(displays), '-o', page, options.machine],
  { cwd: repo });
const makeMs = performance.now() - started;
if (made.status !== 3 && made.status !== 0) throw new Error(`the tool failed: ${made.stderr}`);
const size = fs.statSync(page).size;
console.log(`machine: ${options.machine}, ${displays} displays`);
console.log(`page: ${size} bytes (${(size / 1e6).toFixed(2)} MB, ${(size / displays).toFixed(2)} bytes a display), made in ${makeMs.toFixed(0)} ms`);

const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--user-data-dir=' + path.join(scratch, 'profile')];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
  const opens = [];
  let tab;
  for (let i = 0; i < 5; i += 1) {
    if (tab) await tab.close();
    tab = await browser.newPage();
    started = performance.now();
    await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
    await tab.waitForFunction(() => document.getElementById('counter').textContent.startsWith('display 0 /'));
    opens.push(performance.now() - started);
  }
  console.log(`open (navigation to the first display drawn, 5 times): ${describe(opens)}`);

  // Jumps and steps, timed inside the page: each from the event to the texts drawn.
  const timed = await tab.evaluate((jumps, total) => {
    let seed = 12345;
    const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
    const timeline = document.getElementById('timeline');
    const jumpTimes = [];
    for (let i = 0; i < jumps; i += 1) {
      const k = 1 + Math.floor(random() * total);
      const t0 = performance.now();
      timeline.value = String(k);
      timeline.dispatchEvent(new Event('input'));
      void document.getElementById('line1').offsetWidth;  // the layout of the new texts
      jumpTimes.push(performance.now() - t0);
    }
    timeline.value = String(Math.floor(total / 2));
    timeline.dispatchEvent(new Event('input'));
    const stepTimes = [];
    const backTimes = [];
    for (let i = 0; i < 200; i += 1) {
      let t0 = performance.now();
      document.getElementById('step').click();
      void document.getElementById('line1').offsetWidth;
      stepTimes.push(performance.now() - t0);
      t0 = performance.now();
      document.getElementById('back').click();
      void document.getElementById('line1').offsetWidth;
      backTimes.push(performance.now() - t0);
    }
    return { jumpTimes, stepTimes, backTimes };
  }, Number(options.jumps), displays);
  console.log(`slider jump to a random display (${options.jumps}): ${describe(timed.jumpTimes)}`);
  console.log(`step (200): ${describe(timed.stepTimes)}`);
  console.log(`step back (200): ${describe(timed.backTimes)}`);

  // UltraHigh from the load to the end, with the length of every frame.
  const ultra = await tab.evaluate(() => new Promise((resolve) => {
    document.querySelector('input[name=speed][value="0"]').click();
    document.getElementById('timeline').value = '0';
    document.getElementById('timeline').dispatchEvent(new Event('input'));
    const frames = [];
    let last = performance.now();
    const t0 = last;
    const watch = (now) => {
      frames.push(now - last);
      last = now;
      if (document.getElementById('start').disabled && document.getElementById('stop').disabled) {
        resolve({ ms: performance.now() - t0, frames });
      } else {
        requestAnimationFrame(watch);
      }
    };
    document.getElementById('start').click();
    requestAnimationFrame(watch);
  }));
  const rate = displays / (ultra.ms / 1000);
  console.log(`UltraHigh: all ${displays} displays in ${ultra.ms.toFixed(0)} ms (${Math.round(rate)} displays/s), ` +
    `${ultra.frames.length} frames; frame intervals ${describe(ultra.frames)}`);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
