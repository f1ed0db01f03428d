// Figures of the browser page (build-web/tapewright.html) in headless Chromium; not a test.
//   node bench/page_bench.mjs [--page build-web/tapewright.html] [--seconds 5] [--presses 20]
//        [--opens 5] [--displays 100000000] [--sizes 1000000,100000000,1000000000]
//        [--seeks 20] [--backs 20] [--machine FILE] [--only displays|tests|seeks]
// (also run by scripts/bench.sh --page). Prints displays per second at UltraHigh, the
// time from ArrowLeft to the new display drawn at display 1,000,000, the time to open
// the page until its first display, the page's size, the memory after a long run, and
// the time to open a 5 MB file and to handle a keystroke in the editor after it; of the
// Tests panel, rule applications a second of tests that run to their limit, and typing
// into the editor while 20 tests of limit 10,000 run after each pause; and for runs of
// each of the sizes, the times of seeks spread over the run (by the timeline and by a
// link), of back one display, and the memory (--machine: a machine of one's own, one
// that never halts, in place of the two-cell one). --only prints one part alone.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { BUILT_PAGE, launchBrowser, openPage, openTimes } from './page_open.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: BUILT_PAGE },
    seconds: { type: 'string', default: '5' },
    presses: { type: 'string', default: '20' },
    opens: { type: 'string', default: '5' },
    displays: { type: 'string', default: '100000000' },
    sizes: { type: 'string', default: '1000000,100000000,1000000000' },
    seeks: { type: 'string', default: '20' },
    backs: { type: 'string', default: '20' },
    machine: { type: 'string' },
    only: { type: 'string' },
  },
});
const pageFile = path.resolve(options.page);
if (!fs.existsSync(pageFile)) throw new Error(`${pageFile} is not built: run bash scripts/web.sh`);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-page-bench-'));

// A machine that never halts: it walks right and back over one cell for ever; the page
// in English, whose counter the figures read, whatever the browser's languages.
const MACHINE = 'q0,1,R,q1/q1,B,L,q0//q0,1';
const url = pathToFileURL(pageFile).href + '#m=' + Buffer.from(MACHINE, 'latin1').toString('base64url') + '&l=en';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / (1 << 20)).toFixed(1) + ' MB';

const browser = await launchBrowser(scratch, ['--enable-precise-memory-info'], 900000);
const open = (at = url) => openPage(browser, at);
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

// In the page: the moment after the next frame, and the long tasks seen.
function watchFrames() {
  window.afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  window.longTasks = [];
  new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration)))
    .observe({ type: "longtask", buffered: true });
}

// The Tests panel. Tests that run to their limit on machines that never halt, from the
// button to the last result, with the longest gap between two frames meanwhile; then
// 20 tests of limit 10,000 on a machine that never halts while a rule is typed into the
// editor a key at a time, each key followed by a pause long enough for the tests to run.
const SWEEP = 'q0,0,1,q1/q1,1,R,q0/q0,B,L,q2/q2,1,0,q3/q3,0,L,q2/q2,E,R,q0//E,q0,0,0,0,0,0,0,0';
async function benchTests() {
  const page = await open();
  await page.evaluate(watchFrames);
  await benchTestsToLimit(page);
  await benchTyping(page);
  await page.close();
}
async function benchTestsToLimit(page) {
  const cases = [
    { name: 'two cells, two rules', machine: MACHINE, tests: 'limit 100000000\nq0,1 => runs\n', applications: 1e8 },
    { name: 'the sweep, six rules', machine: SWEEP, tests: 'limit 100000000\nE,q0,0,0,0,0,0,0,0 => runs\n', applications: 1e8 },
    { name: 'the sweep, 4 tests side by side', machine: SWEEP,
      tests: 'limit 25000000\n' + 'E,q0,0,0,0,0,0,0,0 => runs\n'.repeat(4), applications: 1e8 },
  ];
  for (const { name, machine, tests, applications } of cases) {
    const got = await page.evaluate(async (machine, tests) => {
      const $ = (id) => document.getElementById(id);
      const set = (id, value) => { $(id).value = value; $(id).dispatchEvent(new Event('input', { bubbles: true })); };
      set('source', machine);
      set('tests', tests);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const gaps = [];
      const began = performance.now();
      $('run-tests').click();
      let last = began;
      while (/^Running/.test($('tests-summary').textContent)) {
        const now = await new Promise((resolve) => requestAnimationFrame(resolve));
        gaps.push(now - last);
        last = now;
      }
      return { took: performance.now() - began, frames: gaps.length, worstGap: Math.max(...gaps), summary: $('tests-summary').textContent };
    }, machine, tests);
    console.log(`tests, ${name}: ${applications.toLocaleString('en')} rule applications in ${(got.took / 1000).toFixed(2)} s, ` +
      `${Math.round(applications / (got.took / 1000)).toLocaleString('en')} applications/s over ${got.frames} frames ` +
      `(longest between two frames ${got.worstGap.toFixed(1)} ms; ${got.summary})`);
  }
}
async function benchTyping(page) {
  // 20 tests of limit 10,000, from the button to the results; then typing into a rule
  // that never applies, so that each key changes the rules and its pause runs them all.
  const typing = await page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    const set = (id, value) => { $(id).value = value; $(id).dispatchEvent(new Event('input', { bubbles: true })); };
    const done = async () => { while (/^Running/.test($('tests-summary').textContent)) await afterFrame(); };
    const machine = 'q0,1,R,q1/q1,B,L,q0/qz,0,0,qz//q0,1';
    set('tests', 'q0,1 => runs\n'.repeat(20));
    set('source', machine);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const clicks = [];
    for (let i = 0; i < 20; i++) {
      const began = performance.now();
      $('run-tests').click();
      await done();
      clicks.push(performance.now() - began);
      await afterFrame();
    }
    const typeKeys = async () => {
      const keys = [];
      const handled = [];
      window.longTasks.length = 0;
      const at = machine.indexOf('qz,0') + 4;
      const typed = '123456789abcdefghijk';
      for (let i = 0; i < typed.length; i++) {
        const began = performance.now();
        set('source', machine.slice(0, at) + typed.slice(0, i + 1) + machine.slice(at));
        handled.push(performance.now() - began);
        keys.push((await afterFrame()) - began);
        await new Promise((resolve) => setTimeout(resolve, 150));
        await done();
      }
      return { keys, handled, longTasks: [...window.longTasks], summary: $('tests-summary').textContent };
    };
    const withTests = await typeKeys();
    set('tests', '');
    const without = await typeKeys();
    return { clicks, ...withTests, without };
  });
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`20 tests of limit 10,000 (200,000 rule applications), the button to the results: median ` +
    `${median(typing.clicks).toFixed(1)} ms, worst ${Math.max(...typing.clicks).toFixed(1)} ms (${typing.clicks.length} runs)`);
  const keysText = ({ keys, handled }) => `a key's handler median ${median(handled).toFixed(2)} ms, worst ` +
    `${Math.max(...handled).toFixed(2)} ms; to the frame after it median ${median(keys).toFixed(1)} ms, worst ` +
    `${Math.max(...keys).toFixed(1)} ms (${keys.length} keys)`;
  console.log(`typing with them run after each pause: ${keysText(typing)}; tasks over 50 ms: ${typing.longTasks.length}` +
    `${typing.longTasks.length ? ' (longest ' + Math.max(...typing.longTasks).toFixed(0) + ' ms)' : ''} (${typing.summary})`);
  console.log(`typing without tests: ${keysText(typing.without)}`);
}

// A 5 MB machine file opened in the editor: from the upload to its findings shown, then
// each of 10 keystrokes' input handling (the check waits for typing to pause after each).
async function typeAfterLongFile() {
  const file = path.join(scratch, 'five_megabytes.tm');
  fs.writeFileSync(file, Buffer.concat([Buffer.from('q0,1,R,q0//q0,'), Buffer.alloc(5 << 20, '1,')]));
  const page = await open();
  const began = Date.now();
  await (await page.$('#open')).uploadFile(file);
  await page.waitForFunction(() => document.title.startsWith('five_megabytes.tm') &&
    document.querySelectorAll('#findings li').length > 0, { timeout: 600000 });
  const opened = Date.now() - began;
  const keys = await page.evaluate(async () => {
    const editor = document.getElementById('source');
    const times = [];
    for (let i = 0; i < 10; i++) {
      editor.value += '1';
      const at = performance.now();
      editor.dispatchEvent(new Event('input', { bubbles: true }));
      times.push(performance.now() - at);
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    return times;
  });
  await page.close();
  console.log(`a 5 MB file: opened to its findings in ${opened} ms; a keystroke after it: median ` +
    `${median(keys).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms (10 keys, the input's handler)`);
}

// The machine of the seeks, and its link.
const seekHash = '#m=' + (options.machine ? fs.readFileSync(options.machine) : Buffer.from(MACHINE, 'latin1')).toString('base64url');
const seekUrl = pathToFileURL(pageFile).href + seekHash;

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
  const page = await open(seekUrl + '&d=' + n);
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
  const got = await page.evaluate(timeSeeks, { targets, hash: seekHash, backsAt: [n, Math.floor(n * 0.37)],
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
    `  back one display ${summary(got.backs)} (${got.backs.length} presses)\n` +
    `  wasm memory ${mb(got.wasm)}`);
}

async function benchSeeks() {
  for (const n of options.sizes.split(',').filter(Boolean).map(Number)) await seekFigures(n);
}

try {
  const displays = async () => {
    await benchDisplays();
    await typeAfterLongFile();
  };
  const parts = { displays, tests: benchTests, seeks: benchSeeks };
  for (const [name, part] of Object.entries(parts)) if (!options.only || options.only === name) await part();
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// The run's figures: the page's size and opening, UltraHigh, ArrowLeft far into a run,
// and the memory after a long one.
async function benchDisplays() {
  // The time to open the page until the first display is shown, and the page's size.
  const opens = await openTimes(browser, url, Number(options.opens));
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
  await page.close();
}
