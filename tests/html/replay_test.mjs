// The replay page in headless Chromium: for every example, the bad-input fixtures and a
// code page 932 fixture, the page's lines and status texts at every display (a seeded
// sample for long runs), forwards, backwards and through the slider, must be what
// tapewright-trace --pages --status --utf8 prints for that display; plus the buttons,
// the keys, the speeds and the note of a run stopped by --max-displays.
//   node replay_test.mjs --tool build/tools/tapewright-trace [--source DIR] [--screenshot FILE]
// Chromium: $TAPEWRIGHT_CHROMIUM or /usr/bin/chromium. Pages and shots go to a temp folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    tool: { type: 'string' },
    source: { type: 'string', default: path.resolve(here, '../..') },
    screenshot: { type: 'string' },
  },
});
assert.ok(options.tool, '--tool PATH is needed');
const tool = path.resolve(options.tool);
const source = path.resolve(options.source);
const chromium = process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-html-'));

// Runs longer than this are checked on a seeded sample of displays.
const FULL_CHECK_LIMIT = 3000;
const SAMPLE_SIZE = 500;

const SPEED_TEXTS = ['speed:UltraHigh', 'speed:High', 'speed:Normal', 'speed:Low'];
const LOADED_NARRATION = 'チューリングテープを読み込みました';
const LOADED_STATUS = 'マシンの持っている 状態： 値： ';

// A small seeded generator (mulberry32), so that a failing sample can be run again.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
function sample(count, size, seed) {
  const random = seeded(seed);
  const chosen = new Set();
  while (chosen.size < Math.min(size, count)) chosen.add(1 + Math.floor(random() * count));
  return [...chosen];
}

// The page shows control characters as their pictures; the tool escapes them.
function visible(text) {
  return text.replace(/[\u0000-\u001f\u007f]/g,
    (c) => String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}
function unescapeTool(text) {
  return text.replace(/\\(\\|x([0-9a-f]{2}))/g,
    (_, what, hex) => (hex ? String.fromCharCode(parseInt(hex, 16)) : '\\'));
}

// What the tool prints for each display: index k (from 1) holds display k's texts.
function expectedDisplays(file, maxDisplays) {
  const args = ['--pages', '--status', '--utf8', file];
  if (maxDisplays) args.unshift('--max-displays', String(maxDisplays));
  const run = spawnSync(tool, args, { cwd: source, maxBuffer: 1 << 30 });
  assert.ok(run.status === 0 || run.status === 3, `tool ${args.join(' ')}: status ${run.status}`);
  const lines = run.stdout.toString('utf8').split('\n');
  assert.equal(lines.pop(), '');
  const end = lines.pop();
  const displays = [null];
  for (const line of lines) {
    const [, line1, line2, narration, machine] = line.split('\t').map(unescapeTool);
    displays.push({ line1: visible(line1), line2: visible(line2), narration: visible(narration),
      machine: visible(machine) });
  }
  return { displays, end, limited: run.status === 3 };
}

function makePage(file, maxDisplays, name) {
  const out = path.join(scratch, name + '.html');
  const args = ['--html', '-o', out, file];
  if (maxDisplays) args.unshift('--max-displays', String(maxDisplays));
  const run = spawnSync(tool, args, { cwd: source });
  assert.ok(run.status === 0 || run.status === 3, `tool ${args.join(' ')}: status ${run.status}`);
  return out;
}

// In the page: the texts and controls as a person sees them.
const SNAPSHOT = `(() => {
  const t = (id) => document.getElementById(id).textContent;
  const d = (id) => document.getElementById(id).disabled;
  return { line1: t('line1'), line2: t('line2'), narration: t('narration'),
    machine: t('machine'), speed: t('speed'), counter: t('counter'),
    buttons: { start: !d('start'), stop: !d('stop'), step: !d('step'), back: !d('back') },
    endnote: document.getElementById('endnote').hidden ? null : t('endnote') };
})()`;
const TEXTS = ['line1', 'line2', 'narration', 'machine'];

let browser;
before(async () => {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--user-data-dir=' + fs.mkdtempSync(path.join(scratch, 'profile-'))];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
});
after(async () => {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function openPage(file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 760, height: 380 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(pathToFileURL(file).href);
  page.errors = errors;
  return page;
}
const snapshot = (page) => page.evaluate(SNAPSHOT);

// Goes through displays in the page by a control and reads the texts at each:
// 'step' and 'back' click those buttons, 'slider' sets the timeline to each of ks.
function walk(page, how, ks) {
  return page.evaluate((how, ks, snapshotSource) => {
    const read = new Function('return ' + snapshotSource);
    const timeline = document.getElementById('timeline');
    return ks.map((k) => {
      if (how === 'slider') {
        timeline.value = String(k);
        timeline.dispatchEvent(new Event('input'));
      } else {
        document.getElementById(how).click();
      }
      return read();
    });
  }, how, ks, SNAPSHOT);
}

function compareTexts(got, want, where) {
  for (const key of TEXTS) assert.equal(got[key], want[key], `${where}: ${key}`);
}

const machines = [
  ...fs.readdirSync(path.join(source, 'examples')).sort().map((f) => ({ file: 'examples/' + f })),
  ...fs.readdirSync(path.join(source, 'tests/bad-inputs')).sort()
    .filter((f) => !/\.(cpp|txt\.in)$|CMakeLists/.test(f)).map((f) => ({ file: 'tests/bad-inputs/' + f })),
  { file: 'tests/html/fixtures/japanese.txt' },
  { file: 'tests/html/fixtures/long_texts.txt' },
  { file: 'tests/trace/fixtures/forever.tm', maxDisplays: 300 },
  { file: 'tests/html/fixtures/sweep_forever.txt', maxDisplays: 20000 },
];

for (const machine of machines) {
  const name = path.basename(machine.file).replace(/\W/g, '_') + (machine.maxDisplays ?? '');
  test(`every display of ${machine.file}${machine.maxDisplays ? ' to ' + machine.maxDisplays : ''}`, async () => {
    const expected = expectedDisplays(machine.file, machine.maxDisplays);
    const total = expected.displays.length - 1;
    assert.match(expected.end, new RegExp(`^end (halt|limit) displays=${total} `));
    const page = await openPage(makePage(machine.file, machine.maxDisplays, name));
    try {
      assert.equal(await page.title(), path.basename(machine.file) + ' - tapewright replay');

      // Display 0 is the window after the load.
      const loaded = await snapshot(page);
      assert.equal(loaded.counter, `display 0 / ${total}`);
      assert.equal(loaded.narration, LOADED_NARRATION);
      assert.equal(loaded.machine, LOADED_STATUS);
      assert.equal(loaded.line2, ' ');
      assert.equal(loaded.speed, 'speed:Normal');
      assert.deepEqual(loaded.buttons, { start: true, stop: false, step: true, back: false });
      const head = fs.readFileSync(path.join(source, machine.file)).subarray(0, 34).toString('latin1');
      if (/^[\x20-\x7e]*$/.test(head)) assert.ok(loaded.line1.startsWith(head), 'line 1 after the load');

      const all = [...Array(total).keys()].map((i) => i + 1);
      if (total <= FULL_CHECK_LIMIT) {
        const forward = await walk(page, 'step', all);
        forward.forEach((got, i) => {
          compareTexts(got, expected.displays[i + 1], `step to display ${i + 1}`);
          assert.equal(got.counter, `display ${i + 1} / ${total}`);
          if (i + 1 < total) {
            assert.deepEqual(got.buttons, { start: true, stop: false, step: true, back: true });
            assert.equal(got.endnote, null);
          }
        });
      } else {
        await page.keyboard.press('End');
      }

      // The end: no button of the window, and the note when the limit stopped it.
      const end = await snapshot(page);
      assert.equal(end.counter, `display ${total} / ${total}`);
      assert.deepEqual(end.buttons, { start: false, stop: false, step: false, back: total > 0 });
      if (expected.limited) {
        assert.match(end.endnote ?? '', new RegExp(`after ${total} displays, by --max-displays`));
      } else {
        assert.equal(end.endnote, null);
      }

      // Backwards from the end: every display again, down to the load.
      const backwardKs = total <= FULL_CHECK_LIMIT ? all.slice(0, -1).reverse()
        : all.slice(total - SAMPLE_SIZE, -1).reverse();
      const backward = await walk(page, 'back', [...backwardKs, ...(total <= FULL_CHECK_LIMIT ? [0] : [])]);
      backwardKs.forEach((k, i) => compareTexts(backward[i], expected.displays[k], `back to display ${k}`));
      if (total <= FULL_CHECK_LIMIT) {
        compareTexts(backward.at(-1), loaded, 'back to the load');
        assert.deepEqual(backward.at(-1).buttons, loaded.buttons);
      }

      // Jumps through the slider, in a seeded order.
      const jumps = sample(total, Math.min(SAMPLE_SIZE, total), 7 * total + 1);
      const jumped = await walk(page, 'slider', jumps);
      jumps.forEach((k, i) => {
        compareTexts(jumped[i], expected.displays[k], `slider to display ${k}`);
        assert.equal(jumped[i].counter, `display ${k} / ${total}`);
      });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
}

test('the keys and the start and stop buttons drive the run', async () => {
  const expected = expectedDisplays('examples/skip_ones.txt');
  const page = await openPage(makePage('examples/skip_ones.txt', 0, 'keys'));
  try {
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    let now = await snapshot(page);
    assert.equal(now.counter, 'display 3 / 165');
    compareTexts(now, expected.displays[3], 'three steps');
    await page.keyboard.press('ArrowLeft');
    compareTexts(await snapshot(page), expected.displays[2], 'a step back');
    await page.keyboard.press('End');
    assert.equal((await snapshot(page)).counter, 'display 165 / 165');
    await page.keyboard.press('ArrowRight');
    assert.equal((await snapshot(page)).counter, 'display 165 / 165', 'no step after the end');
    await page.keyboard.press('Home');
    now = await snapshot(page);
    assert.equal(now.counter, 'display 0 / 165');
    assert.equal(now.narration, LOADED_NARRATION);
    assert.equal(now.machine, LOADED_STATUS);

    // Space starts at Normal: only stop is enabled while it runs, and stepping back
    // waits for the stop. A focused button must not take the space as a click too.
    await page.focus('#step');
    const started = Date.now();
    await page.keyboard.press('Space');
    now = await snapshot(page);
    assert.deepEqual(now.buttons, { start: false, stop: true, step: false, back: false });
    await page.keyboard.press('ArrowLeft');
    await new Promise((resolve) => setTimeout(resolve, 450));
    await page.keyboard.press('Space');
    const ran = Date.now() - started;
    now = await snapshot(page);
    assert.deepEqual(now.buttons, { start: true, stop: false, step: true, back: true });
    const shown = Number(now.counter.split(' ')[1]);
    assert.ok(shown >= 1 && shown <= Math.ceil(ran / 100) + 1,
      `a display each 100 ms: ${shown} displays in ${ran} ms`);
    compareTexts(now, expected.displays[shown], 'after the stop');

    // The window's buttons by mouse.
    await page.click('#start');
    assert.equal((await snapshot(page)).buttons.stop, true);
    await page.click('#stop');
    assert.equal((await snapshot(page)).buttons.start, true);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
  }
});

test('the speeds: their status texts and their pace', async () => {
  const page = await openPage(makePage('examples/binary_increment.txt', 0, 'speeds'));
  try {
    const labels = await page.$$('input[name=speed]');
    for (const [row, text] of SPEED_TEXTS.entries()) {
      await labels[row].click();
      assert.equal((await snapshot(page)).speed, text);
    }
    // Low: 200 ms a display; High: 50 ms. Never faster than the delay; the lower bound
    // is generous, for a loaded machine.
    for (const [row, delay] of [[3, 200], [1, 50]]) {
      await page.keyboard.press('Home');
      await labels[row].click();
      const started = Date.now();
      await page.click('#start');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      await page.click('#stop');
      const ran = Date.now() - started;
      const shown = Number((await snapshot(page)).counter.split(' ')[1]);
      assert.ok(shown >= Math.floor(ran / delay / 3) && shown <= Math.ceil(ran / delay) + 1,
        `${SPEED_TEXTS[row]}: ${shown} displays in ${ran} ms`);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
  }
});

test('UltraHigh draws a long run frame by frame and the page stays responsive', async () => {
  const total = 100000;
  const page = await openPage(makePage('tests/html/fixtures/sweep_forever.txt', total, 'ultrahigh'));
  try {
    await (await page.$$('input[name=speed]'))[0].click();
    await page.click('#start');
    const seen = new Set();
    let slowest = 0;
    const deadline = Date.now() + 120000;
    for (;;) {
      const asked = Date.now();
      const now = await snapshot(page);
      slowest = Math.max(slowest, Date.now() - asked);
      seen.add(now.counter);
      if (now.counter === `display ${total} / ${total}`) {
        assert.deepEqual(now.buttons, { start: false, stop: false, step: false, back: true });
        assert.match(now.endnote ?? '', /--max-displays/);
        break;
      }
      assert.ok(Date.now() < deadline, 'UltraHigh did not reach the end within 2 minutes');
    }
    assert.ok(seen.size >= 3, `the run should be drawn in many frames, saw ${[...seen]}`);
    assert.ok(slowest < 2000, `the page answered only after ${slowest} ms while running`);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
  }
});

test('a title with markup is escaped and the page still works', async () => {
  const odd = path.join(scratch, '<b>&"odd"@REPLAY_DATA@.txt');
  fs.copyFileSync(path.join(source, 'examples/skip_ones.txt'), odd);
  const page = await openPage(makePage(odd, 0, 'odd-title'));
  try {
    assert.equal(await page.title(), path.basename(odd) + ' - tapewright replay');
    assert.equal(await page.$eval('#file', (e) => e.textContent), path.basename(odd));
    assert.equal(await page.$('b'), null);
    assert.equal((await snapshot(page)).counter, 'display 0 / 165');
  } finally {
    await page.close();
  }
});

test('a screenshot mid-run', async () => {
  const page = await openPage(makePage('examples/binary_increment.txt', 0, 'shot'));
  try {
    await walk(page, 'slider', [1000]);
    const shot = path.join(scratch, 'replay.png');
    await page.screenshot({ path: shot });
    const bytes = fs.readFileSync(shot);
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    if (options.screenshot) fs.copyFileSync(shot, options.screenshot);
  } finally {
    await page.close();
  }
});

// The tool's own version of the converter agrees with the page on every decoded text
// above; this checks that the pair table is real: a Japanese state reads as Japanese.
test('the code page 932 fixture reads as Japanese', async () => {
  const expected = expectedDisplays('tests/html/fixtures/japanese.txt');
  const last = expected.displays.at(-1);
  assert.equal(last.machine, 'マシンの持っている 状態：q甲値：ｶﾀｶﾅ');
  assert.equal(last.narration, 'これ以上定義されていません、終わりのようです');
  execFileSync(tool, ['--check', 'tests/html/fixtures/japanese.txt'], { cwd: source });
});
