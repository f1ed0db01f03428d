// Figures of the browser page (build-web/tapewright.html) in headless Chromium; not a test.
//   node bench/page_bench.mjs [--page build-web/tapewright.html] [--seconds 5] [--presses 20]
//        [--opens 5] [--displays 100000000] [--sizes 1000000,100000000,1000000000]
//        [--seeks 20] [--backs 20] [--only seeks] [--machine FILE]
// (also run by scripts/bench.sh --page). Prints displays per second at UltraHigh, the
// time from ArrowLeft to the new display drawn at display 1,000,000, the time to open
// the page until its first display, the page's size, the memory after a long run, and
// for runs of each of the sizes the times of seeks spread over the run (by the timeline
// and by a link), of step back, and the memory. --only seeks prints the seeks alone;
// --machine runs a machine of its own (one that never halts) in place of the two-cell one.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..');
// The browser tests' packages: npm ci --prefix tests/browser.
const puppeteer = createRequire(path.join(source, 'tests/browser/package.json'))('puppeteer-core');
const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(source, 'build-web/tapewright.html') },
    seconds: { type: 'string', default: '5' },
    presses: { type: 'string', default: '20' },
    opens: { type: 'string', default: '5' },
    displays: { type: 'string', default: '100000000' },
    sizes: { type: 'string', default: '1000000,100000000,1000000000' },
    seeks: { type: 'string', default: '20' },
    backs: { type: 'string', default: '20' },
    only: { type: 'string' },
    machine: { type: 'string' },
  },
});
const pageFile = path.resolve(options.page);
if (!fs.existsSync(pageFile)) throw new Error(`${pageFile} is not built: run bash scripts/web.sh`);
const chromium = process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-page-bench-'));

// A machine that never halts: it walks right and back over one cell for ever.
const MACHINE = options.machine ? fs.readFileSync(options.machine) : Buffer.from('q0,1,R,q1/q1,B,L,q0//q0,1', 'latin1');
const machineHash = '#m=' + MACHINE.toString('base64url');
const url = pathToFileURL(pageFile).href + machineHash;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / (1 << 20)).toFixed(1) + ' MB';

const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-precise-memory-info', '--user-data-dir=' + path.join(scratch, 'profile')];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 900000 });

// In the page: the moment the core said it is up, counted from the navigation's start.
function noteReady() {
  new MutationObserver((_, observer) => {
    if (document.documentElement.dataset.ready === 'true') {
      window.readyAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
}
async function open(at = url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(noteReady);
  await page.goto(at);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60000 });
  return page;
}
const displayOf = (page) => page.evaluate(() => Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]));
// End runs 10,000,000 displays on, a frame's worth at a time, and stops with a note.
const END_RUN = 10000000;
async function runOnWithEnd(page, displays) {
  while (await displayOf(page) < displays) {
    const from = await displayOf(page);
    await page.keyboard.press('End');
    await page.waitForFunction((until) => !document.getElementById('note').hidden &&
      Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]) >= until, { timeout: 600000 }, from + END_RUN);
  }
}

// In the page: seeks to the targets by the timeline, ArrowLeft presses at two displays,
// then seeks to the targets by a link (last, as a link that loads the machine anew keeps
// only the displays it runs); each timed from its event to the frame after the display
// it went to (ms), and to that display shown (work, without the wait for the frame).
async function timeSeeks({ targets, hash, backsAt, presses }) {
  const counter = () => Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]);
  const afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  // Waits for display k without the clamp of nested timers.
  const shown = async (k) => {
    while (counter() !== k) {
      await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(0);
      });
    }
  };
  const timeline = document.getElementById('timeline');
  const jump = (k) => {
    timeline.value = String(k);
    timeline.dispatchEvent(new Event('input'));
  };
  const timed = async (go, k) => {
    await afterFrame();
    const began = performance.now();
    go();
    await shown(k);
    const work = performance.now() - began;
    return { ms: (await afterFrame()) - began, work };
  };
  const seeks = [];
  for (const k of targets) seeks.push({ how: 'timeline', from: counter(), to: k, ...(await timed(() => jump(k), k)) });
  const backs = [];
  for (const at of backsAt) {
    jump(at);
    for (let i = 1; i <= presses; i++) {
      const key = new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true, cancelable: true });
      backs.push(await timed(() => document.body.dispatchEvent(key), at - i));
    }
  }
  for (const k of targets) {
    seeks.push({ how: 'link', from: counter(), to: k, ...(await timed(() => { location.hash = hash + '&d=' + k; }, k)) });
  }
  return { seeks, backs, wasm: Module.HEAPU8.buffer.byteLength };
}

// A page run to display n by a link, then seeks spread over the run in a seeded order
// (each a display in its own twentieth of the run, so forwards and backwards, near and
// far), and step back at the end of the run and in its middle.
async function seekFigures(n) {
  const began = Date.now();
  const page = await open(url + '&d=' + n);
  await page.waitForFunction((n) => Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]) === n,
    { timeout: 3600000, polling: 200 }, n);
  const ran = (Date.now() - began) / 1000;
  const count = Number(options.seeks);
  let seed = n % 2147483647;
  const random = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  const targets = Array.from({ length: count }, (_, i) => Math.floor(((i + random()) / count) * n));
  for (let i = targets.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [targets[i], targets[j]] = [targets[j], targets[i]];
  }
  const got = await page.evaluate(timeSeeks, { targets, hash: machineHash, backsAt: [n, Math.floor(n * 0.37)],
    presses: Number(options.backs) });
  await page.close();
  const summary = (list) => {
    const ms = list.map((seek) => seek.ms);
    const work = list.map((seek) => seek.work);
    return `median ${median(ms).toFixed(1)} ms, worst ${Math.max(...ms).toFixed(1)} ms ` +
      `(to the display shown: median ${median(work).toFixed(1)} ms, worst ${Math.max(...work).toFixed(1)} ms)`;
  };
  const worst = got.seeks.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(`run of ${n.toLocaleString('en')} displays (reached by a link in ${ran.toFixed(1)} s), ` +
    `${count} targets each by the timeline and by a link, event to the frame after:\n` +
    `  seeks ${summary(got.seeks)}; the worst by the ${worst.how} ` +
    `from ${worst.from.toLocaleString('en')} to ${worst.to.toLocaleString('en')}\n` +
    `  by the timeline ${summary(got.seeks.filter((s) => s.how === 'timeline'))}\n` +
    `  by a link ${summary(got.seeks.filter((s) => s.how === 'link'))}\n` +
    `  step back ${summary(got.backs)} (${got.backs.length} presses)\n` +
    `  wasm memory ${mb(got.wasm)}`);
}

try {
  if (options.only !== 'seeks') await pageFigures();
  for (const n of options.sizes.split(',').filter(Boolean).map(Number)) await seekFigures(n);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// The page's size, its opening, UltraHigh, ArrowLeft at 1,000,000 and the memory after a long run.
async function pageFigures() {
  // The time to open the page until the first display is shown, and the page's size.
  const opens = [];
  for (let i = 0; i < Number(options.opens); i++) {
    const page = await open();
    opens.push(await page.evaluate(() => window.readyAt));
    await page.close();
  }
  console.log(`page: ${fs.statSync(pageFile).size} bytes; opened to its first display in ${median(opens).toFixed(1)} ms ` +
    `(median of ${opens.length}: ${opens.map((ms) => ms.toFixed(0)).join(', ')})`);

  const page = await open();
  // Displays per second at UltraHigh: the page's own loop, counted after it has begun.
  const rate = await page.evaluate(async (seconds) => {
    const counter = () => Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]);
    document.querySelector('input[name=speed][value=UltraHigh]').click();
    document.getElementById('start').click();
    await new Promise((resolve) => setTimeout(resolve, 500));
    const from = counter();
    const began = performance.now();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const displays = counter() - from;
    const took = performance.now() - began;
    document.getElementById('stop').click();
    return { displays, took };
  }, Number(options.seconds));
  console.log(`UltraHigh: ${rate.displays} displays in ${(rate.took / 1000).toFixed(2)} s, ` +
    `${Math.round(rate.displays / (rate.took / 1000)).toLocaleString('en')} displays/s`);

  // ArrowLeft at display 1,000,000: from the key event to the frame after its display.
  const presses = Number(options.presses);
  const target = 1000000 + presses;
  await runOnWithEnd(page, target);
  const back = await page.evaluate(async (target, presses) => {
    const timeline = document.getElementById('timeline');
    timeline.value = String(target);
    timeline.dispatchEvent(new Event('input'));
    const afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    }));
    await afterFrame();
    const times = [];
    const handled = [];
    for (let i = 0; i < presses; i++) {
      const began = performance.now();
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true, cancelable: true }));
      handled.push(performance.now() - began);
      times.push((await afterFrame()) - began);
    }
    return { times, handled, display: Number(/^display (\d+)/.exec(document.getElementById('counter').textContent)[1]) };
  }, target, presses);
  console.log(`ArrowLeft down to display ${back.display.toLocaleString('en')}: median ${median(back.times).toFixed(1)} ms, ` +
    `worst ${Math.max(...back.times).toFixed(1)} ms (${back.times.length} presses, key event to the frame after it; ` +
    `the key's handler alone: median ${median(back.handled).toFixed(2)} ms, worst ${Math.max(...back.handled).toFixed(2)} ms)`);

  // Memory after a long run, End after End.
  const wanted = Number(options.displays);
  const began = Date.now();
  await runOnWithEnd(page, wanted);
  const ran = Date.now() - began;
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const { metrics } = await client.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  const memory = await page.evaluate(() => ({
    wasm: Module.HEAPU8.buffer.byteLength,
    used: performance.memory?.usedJSHeapSize ?? 0,
    total: performance.memory?.totalJSHeapSize ?? 0,
  }));
  console.log(`after ${(await displayOf(page)).toLocaleString('en')} displays (${(ran / 1000).toFixed(1)} s of End): ` +
    `wasm memory ${mb(memory.wasm)}, JS heap ${mb(metric('JSHeapUsedSize'))} used of ${mb(metric('JSHeapTotalSize'))} ` +
    `(performance.memory: ${mb(memory.used)} of ${mb(memory.total)})`);
}
