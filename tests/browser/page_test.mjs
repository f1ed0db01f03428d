// The browser page (build-web/tapewright.html) in headless Chromium, opened from file://:
// its texts at every display against tapewright-trace, typing in code page 932, the
// findings of the check underlined in the text, links, the preloaded page of --html, the
// buttons, keys and speeds, the tape and rule views with breakpoints and rule
// applications, the export, the Tests panel against tapewright-trace --test (its links,
// its storage across a reload, the exercise page of --html --tests), what is kept across
// reloads, long files, the examples, the print, the page in Japanese and in English, and
// accessibility and small screens.
//   node tests/browser/page_test.mjs --page build-web/tapewright.html --tool build/tools/tapewright-trace
//        [--source REPO] [--screenshots DIR]
// Chromium: $TAPEWRIGHT_CHROMIUM or /usr/bin/chromium. Every file it writes goes to a temp
// folder, which is removed at the end; with --screenshots the two screenshots and the
// print's PDF go to DIR.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    tool: { type: 'string' },
    source: { type: 'string', default: path.resolve(here, '../..') },
    screenshots: { type: 'string' },
  },
});
const source = path.resolve(options.source);
const pageFile = path.resolve(options.page ?? path.join(source, 'build-web/tapewright.html'));
const tool = path.resolve(options.tool ?? path.join(source, 'build/tools/tapewright-trace'));
const chromium = process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium';
assert.ok(fs.existsSync(pageFile), `the page ${pageFile} is not built: run bash scripts/web.sh`);
assert.ok(fs.existsSync(tool), `the tool ${tool} is not built`);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-page-'));
const pageUrl = pathToFileURL(pageFile).href;

// Runs of machines that may not halt are cut here, by the tool and in the page alike.
const CAP = 3000;
const RANDOM_MACHINES = 300;
const RANDOM_SEED = 20240607;
// Jumps through the timeline go to every display of a short run, and to a seeded sample
// plus the first and last displays of a longer one.
const JUMP_SAMPLE = 300;
const JUMP_EDGE = 100;
const PAGES_AT_ONCE = Math.max(2, Math.min(8, Math.floor(os.cpus().length / 2)));
const DEADLINE_MS = 60000;

const LOADED_NARRATION = 'チューリングテープを読み込みました';
const LOADED_STATUS = 'マシンの持っている 状態： 値： ';
const SPEEDS = { UltraHigh: 0, High: 50, Normal: 100, Low: 200 };
const PHASE_INITIAL_STATE_FOUND = 4;
const PHASE_VALUE_MATCHED = 8;
const PHASE_STATE_CHANGED = 12;
const PHASE_MOVE_RIGHT = 14;
const PHASE_STATE_MISMATCH = 16;
const RULE_PHASES = [6, 7, 16, 17];  // a rule is being compared
const RULE_STRIDE = 8;

// A small seeded generator (mulberry32), so that a failing case can be made again.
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
function shuffled(list, random) {
  const out = [...list];
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}
const range = (from, to) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);

// Random machines: a few states, the symbols 0, 1, B and a double-byte one, rules in
// random order, and a tape of random cells with the state token among them.
const STATES = ['q0', 'q1', 'q2', 'q10'];
const SYMBOLS = ['0', '1', 'B', 'あ'];
const ACTIONS = ['R', 'L', 'R', 'L', ...SYMBOLS];
const CP932_OF = { 'あ': Buffer.from([0x82, 0xa0]) };
function randomMachine(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const rules = [];
  for (const state of STATES) {
    for (const symbol of SYMBOLS) {
      if (random() < 0.45) rules.push([state, symbol, pick(ACTIONS), pick(STATES)]);
    }
  }
  // Now and then one rule more, which may repeat a state and symbol and then never applies.
  if (rules.length === 0 || random() < 0.2) rules.push([pick(STATES), pick(SYMBOLS), pick(ACTIONS), pick(STATES)]);
  const order = shuffled(rules, random);
  const cells = Array.from({ length: 1 + Math.floor(random() * 7) }, () => pick(SYMBOLS));
  cells.splice(Math.floor(random() * (cells.length + 1)), 0, random() < 0.8 ? order[0][0] : pick(STATES));
  const tokens = [];
  for (const rule of order) rule.forEach((token, i) => tokens.push(token, i < 3 ? ',' : '/'));
  tokens.push('/');
  cells.forEach((cell, i) => tokens.push(...(i ? [',', cell] : [cell])));
  return Buffer.concat(tokens.map((token) => CP932_OF[token] ?? Buffer.from(token, 'latin1')));
}

// The tool, and the system's converter that made the page's code page 932 tables.
function runTool(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, args, { cwd: source });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, stdout: Buffer.concat(out), stderr: Buffer.concat(err).toString() }));
  });
}
function iconv(from, to, input, { dropInvalid = false } = {}) {
  const run = spawnSync('iconv', [...(dropInvalid ? ['-c'] : []), '-f', from, '-t', to], { input, maxBuffer: 1 << 26 });
  assert.ok(run.status === 0 || (dropInvalid && run.status === 1), `iconv -f ${from} -t ${to}: ${run.stderr}`);
  return run.stdout;
}
const toCp932 = (text) => iconv('UTF-8', 'CP932', Buffer.from(text, 'utf8'));

// The page shows a control character as a badge; in the page's texts a badge is read
// as \uE000NAME\uE001, and the tool's escapes are turned into the same.
const BADGE_NAMES = { 0x09: 'TAB', 0x0a: 'LF', 0x0d: 'CR', 0x1b: 'ESC', 0x7f: 'DEL' };
const badge = (code) => '\uE000' + (BADGE_NAMES[code] ?? '^' + String.fromCharCode(code + 0x40)) + '\uE001';
const visibleOf = (toolText) =>
  toolText.replace(/\\(\\|x([0-9a-f]{2}))/g, (_, what, hex) => (hex ? badge(parseInt(hex, 16)) : '\\'));
// The bytes a character of the editor stands for in code page 932, as the page decodes
// them: one for ASCII, half-width katakana and U+FFFD (a byte that is no character), two
// for every other character.
const cp932Width = (c) => (c < 0x80 || (c >= 0xff61 && c <= 0xff9f) || c === 0xfffd ? 1 : 2);
// The editor's index of the file's byte at offset: the editor holds the decoded bytes,
// with each CR LF pair of the file as one LF.
function editorIndexOf(fileBytes, editorText, offset) {
  let at = 0;
  let index = 0;
  while (at < offset && index < editorText.length) {
    const pair = fileBytes[at] === 0x0d && fileBytes[at + 1] === 0x0a;
    at += pair ? 2 : cp932Width(editorText.codePointAt(index));
    index += editorText.codePointAt(index) > 0xffff ? 2 : 1;
  }
  return index;
}
const isSeparator = (c) => c === ',' || c === '/';

// What the tool prints for a run: displays[k] for k from 1, with its phase, position,
// and texts [line1, line2, narration, machine] as the page shows them.
async function traceOf(file, maxDisplays = CAP) {
  const { status, stdout, stderr } = await runTool(['--pages', '--status', '--utf8', '--max-displays', String(maxDisplays), file]);
  assert.ok(status === 0 || status === 3, `tapewright-trace --pages ${file}: status ${status} ${stderr}`);
  const lines = stdout.toString('utf8').split('\n');
  assert.equal(lines.pop(), '');
  assert.match(lines.pop(), status === 0 ? /^end halt / : /^end limit /);
  const displays = [null];
  for (const line of lines) {
    const [head, ...texts] = line.split('\t');
    const [phase, pos] = head.split(' ').map(Number);
    displays.push({ phase, pos, texts: texts.map(visibleOf) });
  }
  return { displays, count: lines.length, halted: status === 0 };
}
// The state a display's status names ("マシンの持っている 状態：STATE値：VALUE").
const stateOf = (status) => /^マシンの持っている 状態：(.*)値：/s.exec(status)[1];
const ruleOf = (pos) => pos - ((pos - 1) % RULE_STRIDE);
// The displays at which rule applications begin: the first of each stretch of phase 8.
function applicationStarts(trace) {
  const starts = [];
  for (let k = 1; k <= trace.count; k++) {
    if (trace.displays[k].phase === PHASE_VALUE_MATCHED && trace.displays[k - 1]?.phase !== PHASE_VALUE_MATCHED) starts.push(k);
  }
  return starts;
}
// The displays at which the machine enters state: the initial state found, or changed to.
function stateEntries(trace, state) {
  const entries = [];
  for (let k = 1; k <= trace.count; k++) {
    const { phase, texts } = trace.displays[k];
    const entered = phase === PHASE_INITIAL_STATE_FOUND || phase === PHASE_STATE_CHANGED;
    if (entered && trace.displays[k - 1]?.phase !== phase && stateOf(texts[3]) === state) entries.push(k);
  }
  return entries;
}

// In every page: small helpers the tests drive it with, reading what a person sees.
function installHelpers() {
  const $ = (id) => document.getElementById(id);
  const shown = (element) => {
    let out = '';
    for (const node of element.childNodes) {
      const isElement = node.nodeType === Node.ELEMENT_NODE;
      if (isElement && node.classList.contains('ctl')) out += '\uE000' + node.textContent + '\uE001';
      else out += isElement ? shown(node) : node.textContent;
    }
    return out;
  };
  const display = () => Number(/\d+/.exec($('counter').textContent)[0]);
  const enabled = (id) => $(id).getAttribute('aria-disabled') !== 'true';
  const buttons = () => ({ start: enabled('start'), stop: enabled('stop'), step: enabled('step') });
  const until = async (condition, what, ms = 60000) => {
    const deadline = performance.now() + ms;
    while (!condition()) {
      if (performance.now() > deadline) throw new Error('timed out waiting for ' + what);
      await new Promise((resolve) => setTimeout(resolve, 4));
    }
  };
  const key = (name) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
  const jump = (k) => {
    $('timeline').value = String(k);
    $('timeline').dispatchEvent(new Event('input', { bubbles: true }));
  };
  // A step waits for the speed's delay (and the run's own pause) before its display.
  const stepOnce = async () => {
    const before = display();
    $('step').click();
    await until(() => display() !== before, 'the display after step ' + before);
  };
  const texts = () => [shown($('line1')), shown($('line2')), shown($('narration')), shown($('machine'))];
  // Loads a machine through the link in the address bar, as a pasted link does.
  const openHash = (hash) => new Promise((resolve) => {
    history.replaceState(null, '', location.pathname);
    addEventListener('hashchange', () => resolve(), { once: true });
    location.hash = hash;
  });
  const speed = (name) => document.querySelector(`input[name=speed][value=${name}]`).click();
  // The Tests panel: its items as they read, once no test is left to run.
  const results = () => [...$('test-results').children].map((item) => ({
    result: item.dataset.result, text: shown(item.querySelector('.said')) }));
  const testsDone = () => until(() => $('test-results').getAttribute('aria-busy') === 'false' &&
    !/^Running/.test($('tests-summary').textContent), 'the tests to finish');
  const typeTests = (text) => {
    $('tests').value = text;
    $('tests').dispatchEvent(new Event('input', { bubbles: true }));
  };
  window.twt = { $, shown, display, enabled, buttons, until, key, jump, stepOnce, texts, openHash, speed, results,
    testsDone, typeTests };
}

// Two browsers, launched before the first test: an English one, which most tests use,
// and a Japanese one, whatever the languages of the machine that runs the tests.
const BROWSER_LANGUAGES = { en: ['en', 'en-US,en'], ja: ['ja', 'ja-JP,ja,en-US'] };
const browsers = {};
for (const [lang, [uiLanguage, readerLanguages]] of Object.entries(BROWSER_LANGUAGES)) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--lang=${uiLanguage}`, `--accept-lang=${readerLanguages}`,
    '--user-data-dir=' + fs.mkdtempSync(path.join(scratch, 'profile-'))];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browsers[lang] = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 600000 });
}
after(async () => {
  for (const browser of Object.values(browsers)) await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A page in a context of its own (its storage its own too) in the browser of a language,
// recording its errors and every request it makes.
async function openPage(url = pageUrl, { width = 1280, height = 800 } = {}, browser = 'en') {
  const context = await browsers[browser].createBrowserContext();
  const page = await context.newPage();
  page.problems = [];
  page.requests = [];
  page.on('pageerror', (error) => page.problems.push('page error: ' + error.message));
  page.on('console', (message) => { if (message.type() === 'error') page.problems.push('console: ' + message.text()); });
  page.on('request', (request) => page.requests.push(request.url()));
  await page.setViewport({ width, height });
  await page.evaluateOnNewDocument(installHelpers);
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: DEADLINE_MS });
  return page;
}
// Runs body on a new page, then checks that the page raised no error and reached nothing
// beyond its own file and data (and, where the test reads a download, its blob).
async function withPage(url, body, { viewport, schemes = ['file:', 'data:'], browser = 'en' } = {}) {
  const page = await openPage(url, viewport, browser);
  try {
    const result = await body(page);
    assert.deepEqual(page.problems, []);
    const elsewhere = page.requests.filter((request) => !schemes.includes(new URL(request).protocol));
    assert.deepEqual(elsewhere, [], 'requests beyond the page');
    return result;
  } finally {
    await page.browserContext().close();
  }
}
const linkOf = (bytes) => '#m=' + Buffer.from(bytes).toString('base64url');
const openBytes = (page, bytes) => page.evaluate((hash) => twt.openHash(hash), linkOf(bytes));
const readFile = (relative) => fs.readFileSync(path.join(source, relative));
const listDir = (relative, suffix) =>
  fs.readdirSync(path.join(source, relative)).filter((name) => name.endsWith(suffix)).sort().map((name) => path.join(relative, name));

// From the load, goes forwards with step, back with the back button and ArrowLeft in
// turn, and through the timeline to each of jumps, comparing the texts and the counter
// at every display with the trace's; returns the first mismatches.
function walkRun(page, trace, jumps) {
  const plan = { want: trace.displays.slice(1).map((d) => d.texts), n: trace.count, halted: trace.halted, jumps,
    loaded: [LOADED_NARRATION, LOADED_STATUS] };
  return page.evaluate(async ({ want, n, halted, jumps, loaded }) => {
    twt.speed('UltraHigh');
    const bad = [];
    let checked = 0;
    const fields = ['line1', 'line2', 'narration', 'machine'];
    const check = (k, how, finished) => {
      checked++;
      const counter = twt.$('counter').textContent;
      const wantCounter = 'display ' + k + (finished ? ' / ' + n : '');
      if (counter !== wantCounter) bad.push({ k, how, field: 'counter', got: counter, want: wantCounter });
      const got = twt.texts();
      // Display 0 is the load: the tool prints nothing for it.
      const expected = k === 0 ? [null, null, loaded[0], loaded[1]] : want[k - 1];
      fields.forEach((field, i) => {
        if (expected[i] !== null && got[i] !== expected[i]) bad.push({ k, how, field, got: got[i], want: expected[i] });
      });
    };
    check(0, 'load', false);
    for (let k = 1; k <= n; k++) {
      await twt.stepOnce();
      check(k, 'step', halted && k === n);
    }
    for (let k = n - 1; k >= 0; k--) {
      if (k % 2) twt.$('back').click(); else twt.key('ArrowLeft');
      check(k, k % 2 ? 'back' : 'ArrowLeft', halted);
    }
    for (const k of jumps) {
      twt.jump(k);
      check(k, 'timeline', halted);
    }
    return { bad: bad.slice(0, 6), badCount: bad.length, checked };
  }, plan);
}
function jumpsFor(n, random) {
  if (n <= JUMP_SAMPLE + 2 * JUMP_EDGE) return shuffled(range(0, n), random);
  const middle = new Set();
  while (middle.size < JUMP_SAMPLE) middle.add(JUMP_EDGE + 1 + Math.floor(random() * (n - 2 * JUMP_EDGE - 1)));
  return shuffled([...range(0, JUMP_EDGE), ...middle, ...range(n - JUMP_EDGE, n)], random);
}
async function checkEveryDisplay(page, machine) {
  const trace = await traceOf(machine.file);
  await openBytes(page, machine.bytes);
  const result = await walkRun(page, trace, jumpsFor(trace.count, seeded(trace.count)));
  assert.equal(result.badCount, 0,
    `${machine.name} (${JSON.stringify(machine.bytes.toString('latin1'))}): ${JSON.stringify(result.bad, null, 1)}`);
  assert.ok(result.checked >= 2 * trace.count + 1);
}

test('every display of the examples, the fixtures and random machines shows the texts tapewright-trace prints, forwards, back and by the timeline',
  { concurrency: PAGES_AT_ONCE }, async (t) => {
    const machines = [...listDir('examples', '.txt'), ...listDir('tests/browser/fixtures', '.txt')].map((name) => ({
      name, file: path.join(source, name), bytes: readFile(name),
    }));
    const random = seeded(RANDOM_SEED);
    for (let i = 0; i < RANDOM_MACHINES; i++) {
      const file = path.join(scratch, `random-${i}.txt`);
      const bytes = randomMachine(random);
      fs.writeFileSync(file, bytes);
      machines.push({ name: `random machine ${i}`, file, bytes });
    }
    // A pool of pages, each at UltraHigh so that a step shows its display at once.
    const free = [];
    const waiting = [];
    for (let i = 0; i < PAGES_AT_ONCE; i++) {
      const page = await openPage();
      await page.evaluate(() => twt.speed('UltraHigh'));
      free.push(page);
    }
    const pages = [...free];
    const withPooled = async (task) => {
      const page = free.pop() ?? (await new Promise((resolve) => waiting.push(resolve)));
      try {
        return await task(page);
      } finally {
        const next = waiting.shift();
        if (next) next(page); else free.push(page);
      }
    };
    try {
      await Promise.all(machines.map((machine) => t.test(machine.name, () => withPooled((page) => checkEveryDisplay(page, machine)))));
      for (const page of pages) {
        assert.deepEqual(page.problems, []);
        assert.deepEqual(page.requests.filter((url) => !/^(file|data):/.test(url)), []);
      }
    } finally {
      for (const page of pages) await page.browserContext().close();
    }
  });

// Every character code page 932 holds, with the bytes the system's converter gives it:
// each byte sequence decoded alone, kept when the character encodes back to as many bytes.
function cp932Characters() {
  const isLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
  const candidates = [];
  // NUL is left out (the editor rejects it), CR too (a textarea makes it LF); LF separates
  // the lines here and is added at the end.
  for (let b = 1; b < 0x100; b++) if (b !== 0x0a && b !== 0x0d && !isLead(b)) candidates.push([b]);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if (!isLead(lead)) continue;
    for (let trail = 0x40; trail <= 0xfc; trail++) if (trail !== 0x7f) candidates.push([lead, trail]);
  }
  const lines = iconv('CP932', 'UTF-8', Buffer.from(candidates.flatMap((c) => [...c, 0x0a])), { dropInvalid: true })
    .toString('utf8').split('\n');
  assert.equal(lines.length, candidates.length + 1, 'one decoded line per byte sequence');
  const singles = candidates.map((c, i) => [c, lines[i]]).filter(([, text]) => [...text].length === 1);
  const encoded = iconv('UTF-8', 'CP932', Buffer.from(singles.map(([, text]) => text).join('\n') + '\n'))
    .toString('latin1').split('\n');
  const bytesOfCharacter = new Map([['\n', Buffer.from([0x0a])]]);
  singles.forEach(([c, text], i) => {
    if (encoded[i].length === c.length) bytesOfCharacter.set(text, Buffer.from(encoded[i], 'latin1'));
  });
  return bytesOfCharacter;
}

// Sets the editor's text as typing or pasting does, and reads back what the page made of
// it: the bytes of the link, the byte counter, the marks and the note of rejected characters.
function editorRoundTrip(page, texts) {
  return page.evaluate((texts) => texts.map((text) => {
    const editor = twt.$('source');
    editor.value = text;
    editor.dispatchEvent(new Event('input', { bubbles: true }));
    twt.$('link').click();
    return {
      link: new URLSearchParams(location.hash.slice(1)).get('m'),
      bytes: twt.$('bytes').textContent,
      over: twt.$('bytes').classList.contains('over'),
      marks: [...document.querySelectorAll('#source-marks mark')].map((mark) => mark.textContent),
      rejected: twt.$('rejected').hidden ? null : twt.$('rejected').textContent,
    };
  }), texts);
}

test('every character of code page 932 typed into the editor becomes its bytes in the link', async () => {
  const characters = cp932Characters();
  // JIS X 0208 with the NEC and IBM extensions, half-width katakana, ASCII and controls.
  assert.ok(characters.size > 7700, `${characters.size} characters`);
  const all = [...characters.keys()];
  const chunks = [];
  for (let i = 0; i < all.length; i += 400) chunks.push(all.slice(i, i + 400));
  await withPage(pageUrl, async (page) => {
    await page.click('#load');
    const results = await editorRoundTrip(page, chunks.map((chunk) => chunk.join('')));
    results.forEach((result, i) => {
      const want = Buffer.concat(chunks[i].map((ch) => characters.get(ch)));
      const got = Buffer.from(result.link, 'base64url');
      if (!got.equals(want)) {
        let at = 0;
        for (const ch of chunks[i]) {
          const bytes = characters.get(ch);
          assert.ok(got.subarray(at, at + bytes.length).equals(bytes),
            `U+${ch.codePointAt(0).toString(16)} should be ${bytes.toString('hex')}, the link holds ${got.subarray(at, at + 2).toString('hex')}`);
          at += bytes.length;
        }
      }
      assert.deepEqual(got, want);
      assert.equal(result.bytes, `${want.length} / 999 bytes`);
      assert.deepEqual(result.marks, []);
      assert.equal(result.rejected, null);
    });
  });
});

test('characters code page 932 cannot hold are marked, named and left out of the bytes', async () => {
  const cases = [
    { text: 'q0,€,1', rejected: ['€'] },
    { text: 'ä', rejected: ['ä'] },
    { text: '😀q0,1,R,q0//q0,1', rejected: ['😀'] },
    { text: 'q0,あ😀ä,R,q0//q0,€ｶﾅ', rejected: ['😀', 'ä', '€'] },
    { text: '1,'.repeat(600), rejected: [] },
  ];
  await withPage(pageUrl, async (page) => {
    await page.click('#load');
    const results = await editorRoundTrip(page, cases.map((c) => c.text));
    results.forEach((result, i) => {
      const { text, rejected } = cases[i];
      const want = toCp932([...text].filter((ch) => !rejected.includes(ch)).join(''));
      assert.deepEqual(Buffer.from(result.link, 'base64url'), want, text);
      assert.equal(result.bytes, `${want.length} / 999 bytes`);
      assert.equal(result.over, want.length > 999);
      assert.deepEqual(result.marks, rejected);
      if (rejected.length === 0) {
        assert.equal(result.rejected, null);
      } else {
        for (const ch of rejected) assert.ok(result.rejected.includes(`"${ch}"`), result.rejected);
      }
    });
  });
});

test('text typed on the keyboard is encoded as it is typed', async () => {
  const typed = 'q0,あ,ｱ,R,q1/q1,B,L,q0//q0,あ,1 €,B';
  await withPage(pageUrl, async (page) => {
    await page.click('#load');
    await page.$eval('#source', (editor) => { editor.value = ''; editor.dispatchEvent(new Event('input', { bubbles: true })); });
    await page.focus('#source');
    await page.keyboard.type(typed);
    const result = await page.evaluate(() => {
      twt.$('link').click();
      return { value: twt.$('source').value, link: new URLSearchParams(location.hash.slice(1)).get('m'),
        bytes: twt.$('bytes').textContent, marks: [...document.querySelectorAll('#source-marks mark')].map((m) => m.textContent) };
    });
    assert.equal(result.value, typed);
    const want = toCp932(typed.replace('€', ''));
    assert.deepEqual(Buffer.from(result.link, 'base64url'), want);
    assert.equal(result.bytes, `${want.length} / 999 bytes`);
    assert.deepEqual(result.marks, ['€']);
  });
});

// What the tool's check prints for a file in a language, each line without the file's name.
async function checkLines(file, lang) {
  const { stdout } = await runTool(['--check', '--lang', lang, file]);
  const lines = stdout.toString('utf8').split('\n').filter(Boolean);
  assert.ok(lines.length > 0, file);
  return lines.map((line) => {
    assert.ok(line.startsWith(file + ':'), line);
    return line.slice(file.length + 1);
  });
}
// Mistaken machines beyond the check's fixtures: a byte order mark, a full-width slash,
// the trailing space of the README's picture, and files longer than a load reads (5 MB;
// lines of CR LF; a two-byte character cut in two by the limit).
function mistakenMachines() {
  const made = {
    'bom.tm': Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('q0,1,R,q0//q0,1')]),
    'fullwidth_slash.tm': toCp932('q0,1,R,q0／/q0,1'),
    'trailing_space.txt': Buffer.concat([readFile('examples/flip_bits.txt'), Buffer.from(' ')]),
    'five_megabytes.tm': Buffer.concat([Buffer.from('q0,1,R,q0//q0,'), Buffer.alloc(5 << 20, '1,')]),
    'long_crlf.tm': Buffer.from('q0,1,R,q0/\r\nq0,B,L,q1//\r\nq0' + ',1\r\n'.repeat(400)),
    'cut_character.tm': Buffer.concat([Buffer.from('q0,1,R,q0//q0,' + '1,'.repeat(492)), toCp932('あ,1')]),
  };
  return Object.entries(made).map(([name, bytes]) => {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    return file;
  });
}
// What the marks behind the editor say of each character of its text: underlined (and
// as an error), and where a caret stands for a finding that names no character.
function marksOf() {
  const chars = [];
  const carets = [];
  for (const node of twt.$('source-marks').childNodes) {
    const isFinding = node.nodeType === Node.ELEMENT_NODE && (node.classList.contains('finding') || node.classList.contains('in-finding'));
    if (isFinding && node.classList.contains('caret')) carets.push(chars.length);
    for (let i = 0; i < node.textContent.length; i++) chars.push(isFinding ? (node.classList.contains('error') ? 'error' : 'warning') : null);
  }
  return { chars, carets };
}
// A finding shown in the page: its selection is one whole token of the editor's text, and
// holds (or ends at) the byte LINE:COLUMN points at, counted in bytes of the file; a
// finding of what the editor does not hold (the rest of a long file) selects the text's
// end, with a caret there. The token is underlined, an error's as an error.
function assertFindingPlaced(item, fileBytes, what) {
  const [, line, column] = /^(\d+):(\d+):/.exec(item.text).map(Number);
  let offset = 0;
  for (let l = 1; l < line; l++) offset = fileBytes.indexOf(0x0a, offset) + 1;
  offset += column - 1;
  const pointed = editorIndexOf(fileBytes, item.value, offset);
  const selected = item.value.slice(item.start, item.end);
  if (selected.length === 0) {
    assert.ok(item.start === item.value.length && pointed === item.value.length, `${what}: selects nothing at ${item.start}`);
    assert.ok(item.marks.carets.includes(item.start), `${what}: no caret at ${item.start}`);
    return;
  }
  const whole = selected.length === 1 && isSeparator(selected) ||
    (![...selected].some(isSeparator) && (item.start === 0 || isSeparator(item.value[item.start - 1])) &&
     (item.end === item.value.length || isSeparator(item.value[item.end])));
  assert.ok(whole, `${what}: selected ${JSON.stringify(selected)}, not one token`);
  assert.ok(item.start <= pointed && pointed <= item.end, `${what}: ${item.start}..${item.end} should hold ${pointed}`);
  const under = item.marks.chars.slice(item.start, item.end);
  assert.ok(under.every((mark) => mark === 'error' || (mark === 'warning' && !item.error)),
    `${what}: the marks under ${JSON.stringify(selected)} are ${JSON.stringify(under)}`);
}

test('the findings of every mistaken machine opened as a file are the lines of tapewright-trace --check in each language, each selects its token, and its token is underlined', async () => {
  const files = [...listDir('tests/trace/check', '.tm').map((name) => path.join(source, name)), ...mistakenMachines()];
  await withPage(pageUrl, async (page) => {
    await page.evaluate(`window.marksOf = ${marksOf.toString()}`);
    for (const [index, file] of files.entries()) {
      const name = path.relative(source, file);
      // Every other file is opened in Japanese; each is seen in the language it was
      // opened in, then in the other after the switch.
      const languages = index % 2 ? ['ja', 'en'] : ['en', 'ja'];
      const want = { en: await checkLines(file, 'en'), ja: await checkLines(file, 'ja') };
      assert.notDeepEqual(want.en, want.ja, name);
      await page.select('#ui-lang', languages[0]);
      await (await page.$('#open')).uploadFile(file);
      const fileBytes = fs.readFileSync(file);
      for (const lang of languages) {
        await page.select('#ui-lang', lang);
        await page.waitForFunction((file, count) => document.title === file + ' - tapewright' &&
          document.querySelectorAll('#findings li').length === count, { timeout: DEADLINE_MS }, path.basename(file), want[lang].length);
        const shown = await page.evaluate(() => [...document.querySelectorAll('#findings li')].map((item) => {
          item.click();
          const editor = twt.$('source');
          return { text: item.querySelector('.text').textContent, error: item.classList.contains('error'),
            start: editor.selectionStart, end: editor.selectionEnd, value: editor.value, marks: marksOf() };
        }));
        assert.deepEqual(shown.map((item) => item.text), want[lang], `${name} in ${lang}`);
        shown.forEach((item, i) => assertFindingPlaced(item, fileBytes, `${name} in ${lang}, finding ${i + 1}`));
      }
    }
  });
});

test('an opened file is shown in the editor byte for byte, zero bytes and line breaks included', async () => {
  await withPage(pageUrl, async (page) => {
    for (const name of ['tests/trace/check/zero_byte.tm', 'tests/trace/check/line_break.tm', 'examples/binary_increment.txt']) {
      await (await page.$('#open')).uploadFile(path.join(source, name));
      await page.waitForFunction((file) => document.title === file + ' - tapewright', { timeout: DEADLINE_MS }, path.basename(name));
      const value = await page.$eval('#source', (editor) => editor.value);
      assert.equal(value, readFile(name).toString('latin1'), name);
    }
  });
});

test('a link carries every byte value from 0x01 to 0xFE and opens at its display', async () => {
  const ascending = Buffer.from(range(1, 0xfe));
  // The same bytes behind a working machine, with the Ctrl-Z that ends the text last.
  const behindMachine = Buffer.concat([Buffer.from('q0,1,R,q0//q0,1,'), Buffer.from(range(1, 0xfe).filter((b) => b !== 0x1a)), Buffer.from([0x1a])]);
  for (const bytes of [ascending, behindMachine]) {
    const file = path.join(scratch, `bytes-${bytes.length}.txt`);
    fs.writeFileSync(file, bytes);
    const trace = await traceOf(file);
    await withPage(pageUrl + linkOf(bytes), async (page) => {
      const loaded = await page.evaluate(() => ({ texts: twt.texts(), counter: twt.$('counter').textContent, buttons: twt.buttons() }));
      assert.deepEqual(loaded.texts.slice(2), [LOADED_NARRATION, LOADED_STATUS]);
      assert.equal(loaded.counter, 'display 0');
      assert.deepEqual(loaded.buttons, { start: true, stop: false, step: true });
      const walked = await walkRun(page, trace, []);
      assert.equal(walked.badCount, 0, JSON.stringify(walked.bad, null, 1));
      const link = await page.evaluate(() => { twt.$('link').click(); return location.hash; });
      assert.deepEqual(Buffer.from(new URLSearchParams(link.slice(1)).get('m'), 'base64url'), bytes);
    });
  }
  const name = 'examples/binary_increment.txt';
  const trace = await traceOf(path.join(source, name));
  const pastTheHalt = [[10 * trace.count, trace.count], ['18446744073709551615', trace.count], ['99999999999999999999', trace.count]];
  for (const [d, shown] of [[1000, 1000], [1, 1], [trace.count, trace.count], ...pastTheHalt]) {
    await withPage(pageUrl + linkOf(readFile(name)) + '&d=' + d, async (page) => {
      const got = await page.evaluate(() => ({ texts: twt.texts(), display: twt.display() }));
      assert.equal(got.display, shown, `&d=${d}`);
      assert.deepEqual(got.texts, trace.displays[shown].texts, `&d=${d}`);
    });
  }
});

test('the page runs from file:// without a request beyond it, through load, run, link, check and English', async () => {
  await withPage(pageUrl, async (page) => {
    assert.equal(await page.evaluate(() => location.protocol), 'file:');
    await (await page.$('#open')).uploadFile(path.join(source, 'tests/browser/fixtures/japanese.txt'));
    await page.waitForFunction(() => document.title === 'japanese.txt - tapewright', { timeout: DEADLINE_MS });
    await page.click('#english');
    await page.evaluate(() => twt.speed('UltraHigh'));
    await page.click('#start');
    await page.waitForFunction(() => / \/ /.test(document.getElementById('counter').textContent), { timeout: DEADLINE_MS });
    await page.click('#link');
    await page.click('#load');
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(document.getElementById('counter').textContent), { timeout: DEADLINE_MS });
    assert.ok(page.requests.length >= 2);
  });
});

test('tapewright-trace --html writes the page with the file preloaded and its name as the title', async () => {
  const name = 'ビット反転 <&"> .txt';
  const file = path.join(scratch, name);
  fs.copyFileSync(path.join(source, 'examples/flip_bits.txt'), file);
  const out = path.join(scratch, 'preloaded.html');
  const { status, stderr } = await runTool(['--html', '--page', pageFile, '-o', out, file]);
  assert.equal(status, 0, stderr);
  const trace = await traceOf(file);
  await withPage(pathToFileURL(out).href, async (page) => {
    const got = await page.evaluate(() => ({ title: document.title, texts: twt.texts(), counter: twt.$('counter').textContent,
      buttons: twt.buttons(), value: twt.$('source').value, rules: twt.$('rules').tBodies[0].rows.length }));
    assert.equal(got.title, name + ' - tapewright');
    assert.deepEqual(got.texts.slice(2), [LOADED_NARRATION, LOADED_STATUS]);
    assert.equal(got.counter, 'display 0');
    assert.deepEqual(got.buttons, { start: true, stop: false, step: true });
    assert.equal(got.value, readFile('examples/flip_bits.txt').toString('latin1'));
    assert.equal(got.rules, 4);
    await page.evaluate(() => twt.speed('UltraHigh'));
    await page.click('#step');
    await page.waitForFunction(() => twt.display() === 1, { timeout: DEADLINE_MS });
    assert.deepEqual(await page.evaluate(() => twt.texts()), trace.displays[1].texts);
  });
});

// The Tests panel. What tapewright-trace --test makes of a test file and a machine, as
// the panel words it: each row of the grade book as "LINE: expected ..., got ...", the
// machine's error, the summary, and each error of the test file (from stderr).
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      i++;
    } else {
      field += c;
    }
  }
  return rows;
}
async function gradedByTool(testsFile, machineFile) {
  const book = path.join(scratch, `grades-${process.hrtime.bigint()}.csv`);
  const { status, stdout, stderr } = await runTool(['--test', testsFile, machineFile, '--csv', book]);
  if (status === 2) {
    const errors = stderr.trim().split('\n').map((line) => {
      assert.ok(line.startsWith(testsFile + ':'), line);
      return { result: 'error', text: line.slice(testsFile.length + 1) };
    });
    return { results: errors, summary: /errors?; no test runs until/, machineError: null };
  }
  const [header, ...rows] = parseCsv(fs.readFileSync(book, 'utf8'));
  assert.deepEqual(header, ['file', 'line', 'result', 'expected', 'got', 'applications']);
  const lines = stdout.toString('utf8').trim().split('\n');
  const machineError = lines.find((line) => line.startsWith(machineFile + ': error: '));
  return {
    results: rows.map(([, line, result, expected, got]) => ({ result, text: `${line}: expected ${expected}, got ${got}` })),
    summary: lines.at(-1).slice(machineFile.length + 2),
    machineError: machineError ? machineError.slice(machineFile.length + 2) : null,
  };
}
// The panel after a link to the machine and the tests, once every test has run.
async function panelOf(page, machineBytes, testsBytes) {
  await page.evaluate((hash) => twt.openHash(hash), linkOf(machineBytes) + '&t=' + Buffer.from(testsBytes).toString('base64url'));
  return page.evaluate(async () => {
    await twt.testsDone();
    return { results: twt.results(), summary: twt.$('tests-summary').textContent,
      machineError: twt.$('tests-machine-error').hidden ? null : twt.$('tests-machine-error').textContent };
  });
}
function expectPanelAsTool(panel, tool, what) {
  assert.deepEqual(panel.results, tool.results, what);
  if (tool.summary instanceof RegExp) assert.match(panel.summary, tool.summary, what);
  else assert.equal(panel.summary, tool.summary, what);
  assert.equal(panel.machineError, tool.machineError, what);
}

// Test files of every kind: every expectation passing and failing, every error, line
// ends in CR LF, texts in code page 932, and no test at all.
function testFileTable() {
  const written = (name, bytes) => {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const japanese = Buffer.concat([toCp932('# 日本語の機械\n# 始めの状態は q甲\nq甲,○,○,● => halts\nq甲,● => state q乙\n' +
    'q甲,○ => tape ●\n'), Buffer.from('"q\\x8d\\x62,\\x81\\x9b" => runs\n')]);
  return [
    { tests: 'tests/trace/tests/kinds.tests', machine: 'examples/binary_increment.txt' },
    { tests: 'tests/trace/tests/kinds.tests', machine: 'examples/skip_ones.txt' },
    { tests: 'tests/trace/tests/errors.tests', machine: 'examples/binary_increment.txt' },
    { tests: written('crlf.tests', '# Ends in CR LF\r\nq0,1,1 => tape 1,1\r\nlimit 2\r\nq0,1,1,1 => runs\r\n'), machine: 'examples/skip_ones.txt' },
    { tests: written('japanese.tests', japanese), machine: 'tests/browser/fixtures/japanese.txt' },
    { tests: written('only_text.tests', '# Nothing but the exercise\n'), machine: 'examples/skip_ones.txt' },
    { tests: written('bom.tests', '\ufeffq0,1 => halts\n'), machine: 'examples/skip_ones.txt' },
    { tests: written('last_limit.tests', 'q0,1 => halts\nlimit 5\n'), machine: 'examples/skip_ones.txt' },
  ];
}

test('the Tests panel shows what tapewright-trace --test finds for the exercises, their answers and every kind of test file', async () => {
  const cases = testFileTable();
  for (const name of listDir('examples/exercises', '.tests')) {
    cases.push({ tests: name, machine: name.replace(/\.tests$/, '.txt') });
  }
  for (const answer of listDir('examples/exercises/binary_increment_answers', '.txt')) {
    cases.push({ tests: 'examples/exercises/binary_increment.tests', machine: answer });
  }
  await withPage(pageUrl, async (page) => {
    for (const { tests, machine } of cases) {
      const tool = await gradedByTool(tests, machine);
      const panel = await panelOf(page, fs.readFileSync(path.resolve(source, machine)), fs.readFileSync(path.resolve(source, tests)));
      expectPanelAsTool(panel, tool, `${tests} on ${machine}`);
    }
  });
});

// What tapewright-trace --test --lang prints for a test file and a machine: the lines of
// its failing tests, its summary and the machine's error, or the test file's errors.
async function printedByTool(testsFile, machineFile, lang) {
  const { status, stdout, stderr } = await runTool(['--test', testsFile, machineFile, '--lang', lang]);
  if (status === 2) {
    const errors = stderr.trim().split('\n').map((line) => line.slice(testsFile.length + 1));
    return { failed: [], errors, summary: said(lang, 'tests.panel.summary.errors', { count: errors.length }), machineError: null };
  }
  const lines = stdout.toString('utf8').trim().split('\n').map((line) => line.slice(machineFile.length + 1).trimStart());
  return { failed: lines.filter((line) => /^\d+: /.test(line)), errors: [], summary: lines.at(-1),
    machineError: lines.find((line) => line.startsWith('error: ')) ?? null };
}

test('the Tests panel in Japanese words its results, its summary and the test file\'s errors as tapewright-trace --test --lang ja does', async () => {
  const cases = [...testFileTable(), { tests: 'examples/exercises/binary_increment.tests', machine: 'examples/exercises/binary_increment_answers/bob.txt' },
    { tests: 'tests/trace/tests/kinds.tests', machine: 'tests/trace/check/no_marker.tm' }];
  await withPage(pageUrl, async (page) => {
    for (const { tests, machine } of cases) {
      const tool = await printedByTool(tests, machine, 'ja');
      const panel = await panelOf(page, fs.readFileSync(path.resolve(source, machine)), fs.readFileSync(path.resolve(source, tests)));
      const what = `${tests} on ${machine}`;
      // A machine without rules fails every test, and the tool says only that.
      if (!tool.machineError) {
        assert.deepEqual(panel.results.filter((item) => item.result === 'fail').map((item) => item.text), tool.failed, what);
      }
      assert.deepEqual(panel.results.filter((item) => item.result === 'error').map((item) => item.text), tool.errors, what);
      assert.equal(panel.summary, tool.summary, what);
      assert.equal(panel.machineError, tool.machineError, what);
      const verdicts = await page.evaluate(() => [...document.querySelectorAll('#test-results .verdict')].map((verdict) => verdict.textContent));
      assert.deepEqual(verdicts, panel.results.filter((item) => item.result !== 'error')
        .map((item) => said('ja', 'tests.panel.verdict.' + item.result)), what);
    }
  }, { browser: 'ja' });
});

test('the tests run as one types, after a pause, on the machine in the editor, and leave the run shown as it was', async () => {
  const tests = readFile('examples/exercises/binary_increment.tests').toString('latin1');
  const want = await gradedByTool('examples/exercises/binary_increment.tests', 'examples/exercises/binary_increment_answers/bob.txt');
  await withPage(pageUrl + linkOf(readFile('examples/exercises/binary_increment.txt')), async (page) => {
    const got = await page.evaluate(async (tests, bob) => {
      twt.speed('Low');
      await twt.stepOnce();
      await twt.stepOnce();
      const before = { display: twt.display(), texts: twt.texts(), buttons: twt.buttons(), counter: twt.$('counter').textContent };
      twt.typeTests(tests);
      await twt.until(() => twt.$('tests-summary').textContent === '6/6 passed', 'the tests of the machine loaded');
      // The editor's machine is bob's, typed and not loaded: the tests run on it.
      const editor = twt.$('source');
      editor.value = bob;
      editor.dispatchEvent(new Event('input', { bubbles: true }));
      await twt.until(() => twt.$('tests-summary').textContent === '3/6 passed', "the tests of bob's machine");
      const after = { display: twt.display(), texts: twt.texts(), buttons: twt.buttons(), counter: twt.$('counter').textContent };
      // A run going on goes on while the tests run.
      twt.speed('UltraHigh');
      twt.$('start').click();
      twt.$('run-tests').click();
      const running = twt.buttons();
      await twt.testsDone();
      const stillRunning = twt.buttons().stop || / \/ /.test(twt.$('counter').textContent);
      return { before, after, running, stillRunning, results: twt.results() };
    }, tests, readFile('examples/exercises/binary_increment_answers/bob.txt').toString('latin1'));
    assert.deepEqual(got.after, got.before);
    assert.deepEqual(got.running, { start: false, stop: true, step: false });
    assert.ok(got.stillRunning);
    assert.deepEqual(got.results, want.results);
  });
});

test('a click on a test loads the machine with its tape, at display 0, and steps through it', async () => {
  const machine = readFile('examples/exercises/binary_increment_answers/bob.txt');
  const testsFile = 'examples/exercises/binary_increment.tests';
  const rules = machine.subarray(0, machine.indexOf('//') + 2);
  await withPage(pageUrl, async (page) => {
    const panel = await panelOf(page, machine, readFile(testsFile));
    const failing = panel.results.findIndex((item) => item.result === 'fail');
    assert.ok(failing >= 0);
    const line = Number(/^(\d+):/.exec(panel.results[failing].text)[1]);
    const tape = readFile(testsFile).toString('latin1').split('\n')[line - 1].split(' => ')[0];
    const composed = Buffer.concat([rules, Buffer.from(tape, 'latin1')]);
    const file = path.join(scratch, 'composed.txt');
    fs.writeFileSync(file, composed);
    const trace = await traceOf(file);
    await page.evaluate(() => { twt.speed('UltraHigh'); twt.$('start').click(); });
    const loaded = await page.evaluate(async (index) => {
      twt.$('test-results').children[index].querySelector('button').click();
      return { value: twt.$('source').value, counter: twt.$('counter').textContent, texts: twt.texts(), buttons: twt.buttons(),
        link: (twt.$('link').click(), new URLSearchParams(location.hash.slice(1)).get('m')), results: (await twt.testsDone(), twt.results()) };
    }, failing);
    assert.equal(loaded.value, composed.toString('latin1'));
    assert.deepEqual(Buffer.from(loaded.link, 'base64url'), composed);
    assert.equal(loaded.counter, 'display 0');
    assert.deepEqual(loaded.texts.slice(2), [LOADED_NARRATION, LOADED_STATUS]);
    assert.deepEqual(loaded.buttons, { start: true, stop: false, step: true });
    // The same rules: the same results.
    assert.deepEqual(loaded.results, panel.results);
    const walked = await walkRun(page, trace, []);
    assert.equal(walked.badCount, 0, JSON.stringify(walked.bad, null, 1));
  });
});

test('a link carries the tests, and a link whose tests cannot all be read opens with what could be', async () => {
  const tests = '# Japanese in the text: 二進数\nB,q0,1 => tape 1,0\n"B,q0,\\x31,1" => tape 1,0,0\nlimit 3\nB,q0,1,1,1 => runs\n';
  let link;
  let shown;
  await withPage(pageUrl + linkOf(readFile('examples/binary_increment.txt')), async (page) => {
    shown = await page.evaluate(async (tests) => {
      twt.typeTests(tests);
      await twt.until(() => twt.results().length === 3 && twt.results().every((item) => item.result !== 'running'), 'the tests');
      twt.$('link').click();
      return { results: twt.results(), exercise: twt.$('exercise').textContent, link: location.href };
    }, tests);
    link = shown.link;
  });
  assert.deepEqual(Buffer.from(new URLSearchParams(new URL(link).hash.slice(1)).get('t'), 'base64url'), toCp932(tests));
  assert.equal(shown.exercise, 'Japanese in the text: 二進数');
  await withPage(link, async (page) => {
    const got = await page.evaluate(async () => {
      await twt.testsDone();
      return { value: twt.$('tests').value, results: twt.results(), exercise: twt.$('exercise').textContent };
    });
    assert.equal(got.value, tests);
    assert.deepEqual(got.results, shown.results);
    assert.equal(got.exercise, shown.exercise);
  });
  // Only tests in the link; and tests cut short by a character that is no base64url, or
  // by a last character that holds no byte.
  const t = toCp932(tests).toString('base64url');
  const cases = [
    { hash: '#t=' + t, bytes: toCp932(tests), note: null },
    { hash: linkOf(readFile('examples/skip_ones.txt')) + '&t=' + t.slice(0, 20) + '!' + t.slice(20), bytes: toCp932(tests).subarray(0, 15),
      note: /at 21; the tests hold the 15 bytes before it/ },
    { hash: '#t=' + t.slice(0, 21), bytes: toCp932(tests).subarray(0, 15), note: /a last character that holds no byte/ },
  ];
  for (const { hash, bytes, note } of cases) {
    await withPage(pageUrl + hash, async (page) => {
      const got = await page.evaluate(() => ({ value: twt.$('tests').value, note: twt.$('note').hidden ? null : twt.$('note').textContent,
        source: twt.$('source').value }));
      assert.equal(got.value, iconv('CP932', 'UTF-8', bytes).toString('utf8'), hash);
      if (note) assert.match(got.note, note, hash); else assert.equal(got.note, null, hash);
      assert.ok(got.source.length > 0, 'the editor holds a machine');
    });
  }
});

test('the tests typed are kept across a reload, over a link\'s', async () => {
  const first = 'q0,1 => tape 1\n';
  const second = 'q0,1,1 => tape 1,1\n# edited after the link was copied\n';
  await withPage(pageUrl, async (page) => {
    await page.evaluate((text) => twt.typeTests(text), first);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: DEADLINE_MS });
    assert.equal(await page.$eval('#tests', (tests) => tests.value), first);
    await page.evaluate(() => twt.testsDone());
    assert.deepEqual(await page.evaluate(() => twt.results().map((item) => item.result)), ['fail']);
    // Copied into a link, edited, reloaded: the edit stays.
    await page.evaluate((text) => { twt.$('load').click(); twt.$('link').click(); twt.typeTests(text); }, second);
    assert.match(await page.evaluate(() => location.hash), /&t=/);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: DEADLINE_MS });
    assert.equal(await page.$eval('#tests', (tests) => tests.value), second);
  });
});

test('tapewright-trace --html --tests writes an exercise page: the machine, the exercise\'s text and its tests, run', async () => {
  const testsFile = 'examples/exercises/unary_addition.tests';
  const out = path.join(scratch, 'exercise.html');
  const { status, stderr } = await runTool(['--html', '--tests', testsFile, '--page', pageFile, '-o', out, 'examples/exercises/unary_addition.txt']);
  assert.equal(status, 0, stderr);
  const want = await gradedByTool(testsFile, 'examples/exercises/unary_addition.txt');
  const exercise = readFile(testsFile).toString('latin1').split('\n').filter((line) => line.startsWith('#'))
    .map((line) => line.replace(/^# ?/, ''));
  await withPage(pathToFileURL(out).href, async (page) => {
    const got = await page.evaluate(async () => {
      await twt.testsDone();
      return { title: document.title, tests: twt.$('tests').value, source: twt.$('source').value, results: twt.results(),
        summary: twt.$('tests-summary').textContent, exercise: [...twt.$('exercise').children].map((p) => p.textContent) };
    });
    assert.equal(got.title, 'unary_addition.txt - tapewright');
    assert.equal(got.tests, readFile(testsFile).toString('latin1'));
    assert.equal(got.source, readFile('examples/exercises/unary_addition.txt').toString('latin1'));
    assert.deepEqual(got.exercise, exercise);
    assert.deepEqual(got.results, want.results);
    assert.equal(got.summary, want.summary);
  });
  // A test file with errors makes no page.
  const refused = path.join(scratch, 'refused.html');
  const bad = await runTool(['--html', '--tests', 'tests/trace/tests/errors.tests', '--page', pageFile, '-o', refused, 'examples/skip_ones.txt']);
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /errors\.tests:2:1: error: /);
  assert.ok(!fs.existsSync(refused));
});

test('start, stop and step are enabled as the window enables them, and at the halt, however it is reached, neither start nor step', async () => {
  const bytes = readFile('examples/skip_ones.txt');
  const halt = 165;
  const none = { start: false, stop: false, step: false };
  // Before the script has drawn anything, no button of the run looks enabled.
  const markup = fs.readFileSync(pageFile, 'utf8');
  for (const id of ['start', 'stop', 'step', 'back', 'prev-mstep', 'next-mstep', 'link', 'export']) {
    assert.match(markup, new RegExp(`<button[^>]* id="${id}"[^>]* aria-disabled="true"`), id);
  }
  await withPage(pageUrl, async (page) => {
    const states = [];
    const note = async (what) => states.push([what, await page.evaluate(() => twt.buttons())]);
    await openBytes(page, bytes);
    await note('loaded');
    await page.evaluate(() => twt.speed('Normal'));
    await page.click('#start');
    await note('running');
    await page.click('#step');
    await page.click('#start');
    await note('running, after start and step');
    await page.click('#stop');
    await note('stopped');
    await page.click('#stop');
    await note('stopped, after stop');
    await page.evaluate(() => twt.speed('UltraHigh'));
    await page.click('#start');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    await note('finished');
    await page.click('#start');
    await page.click('#step');
    await note('finished, after start and step');
    await page.keyboard.press('Home');
    await note('back at the load');
    await page.keyboard.press('End');
    await page.waitForFunction((halt) => twt.display() === halt, { timeout: DEADLINE_MS }, halt);
    await note('at the halt reached by End');
    await page.keyboard.press('Home');
    await page.evaluate((halt) => twt.jump(halt), halt);
    await note('at the halt reached by the timeline');
    await page.evaluate(async (halt) => { twt.jump(halt - 1); await twt.stepOnce(); }, halt);
    await note('at the halt reached by a step');
    assert.equal(await page.evaluate(() => twt.display()), halt);
    assert.deepEqual(states, [
      ['loaded', { start: true, stop: false, step: true }],
      ['running', { start: false, stop: true, step: false }],
      ['running, after start and step', { start: false, stop: true, step: false }],
      ['stopped', { start: true, stop: false, step: true }],
      ['stopped, after stop', { start: true, stop: false, step: true }],
      ['finished', none],
      ['finished, after start and step', none],
      ['back at the load', { start: true, stop: false, step: true }],
      ['at the halt reached by End', none],
      ['at the halt reached by the timeline', none],
      ['at the halt reached by a step', none],
    ]);
  });
  await withPage(pageUrl + linkOf(bytes) + '&d=' + halt, async (page) => {
    assert.deepEqual(await page.evaluate(() => ({ display: twt.display(), buttons: twt.buttons() })), { display: halt, buttons: none });
  });
});

test('the keys start and stop, step, step back, go to the load and run to the halt', async () => {
  const name = 'examples/flip_bits.txt';
  const trace = await traceOf(path.join(source, name));
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    const at = () => page.evaluate(() => ({ display: twt.display(), counter: twt.$('counter').textContent, buttons: twt.buttons(), texts: twt.texts() }));
    await page.evaluate(() => twt.speed('Low'));
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => twt.display() === 1, { timeout: DEADLINE_MS });
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => twt.display() === 2, { timeout: DEADLINE_MS });
    assert.deepEqual((await at()).texts, trace.displays[2].texts);
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await at()).texts, trace.displays[1].texts);
    await page.keyboard.press('Space');
    assert.deepEqual((await at()).buttons, { start: false, stop: true, step: false });
    await page.waitForFunction(() => twt.display() >= 3, { timeout: DEADLINE_MS });
    await page.keyboard.press('Space');
    const paused = await at();
    assert.deepEqual(paused.buttons, { start: true, stop: false, step: true });
    assert.deepEqual(paused.texts, trace.displays[paused.display].texts);
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    const ended = await at();
    assert.equal(ended.counter, `display ${trace.count} / ${trace.count}`);
    assert.deepEqual(ended.texts, trace.displays[trace.count].texts);
    await page.keyboard.press('Home');
    const home = await at();
    assert.equal(home.counter, `display 0 / ${trace.count}`);
    assert.deepEqual(home.texts.slice(2), [LOADED_NARRATION, LOADED_STATUS]);
    // Keys typed into the editor stay there.
    await page.focus('#source');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    assert.equal((await at()).display, 0);
  });
});

test('the speeds name themselves in the status bar and pace a run by their delays', async () => {
  await withPage(pageUrl + linkOf(readFile('tests/browser/fixtures/sweep_forever.txt')), async (page) => {
    // Each speed runs a stretch of a machine that never halts, from where the last stopped.
    for (const name of ['UltraHigh', 'High', 'Normal', 'Low', 'High']) {
      const run = await page.evaluate(async (name, displays) => {
        twt.speed(name);
        const speed = twt.$('speed').textContent;
        const from = twt.display();
        const began = performance.now();
        twt.$('start').click();
        await twt.until(() => twt.display() >= from + displays, 'a run at ' + name);
        const took = performance.now() - began;
        twt.$('stop').click();
        return { speed, shown: twt.display() - from, took };
      }, name, 20);
      assert.equal(run.speed, 'speed:' + name);
      assert.ok(run.took >= run.shown * SPEEDS[name] - 2, `${name}: ${run.shown} displays in ${run.took.toFixed(1)} ms`);
    }
  });
});

test('End stops a machine that never halts after 10,000,000 displays, with a note, and runs on when pressed again', async () => {
  await withPage(pageUrl + linkOf(readFile('tests/browser/fixtures/sweep_forever.txt')), async (page) => {
    for (const limit of [10000000, 20000000]) {
      await page.keyboard.press('End');
      await page.waitForFunction((limit) => twt.display() === limit && !twt.$('note').hidden, { timeout: 120000 }, limit);
      const got = await page.evaluate(() => ({ note: twt.$('note').textContent, counter: twt.$('counter').textContent, buttons: twt.buttons() }));
      assert.match(got.note, /10,000,000 displays/);
      assert.equal(got.counter, `display ${limit}`);
      assert.deepEqual(got.buttons, { start: true, stop: false, step: true });
    }
  });
});

test('a link far past what has been run on a machine that never halts keeps the page answering, counts on in its note, and stops at stop and Escape', async () => {
  const machine = linkOf(readFile('tests/browser/fixtures/sweep_forever.txt'));
  // A link's own note on its display stays before the note that counts on.
  const cases = [
    { how: 'stop', d: '99999999999999999999',
      note: /^The link's display \(d=99999999999999999999\) is more than any run counts; the page goes as far as the run goes\. Running to display 18,446,744,073,709,551,615: [\d,]+ so far\.$/ },
    { how: 'Escape', d: '1000000000000000', note: /^Running to display 1,000,000,000,000,000: [\d,]+ so far\.$/ },
  ];
  await withPage(pageUrl + machine + '&d=' + cases[0].d, async (page) => {
    const shown = () => page.evaluate(() => ({ display: twt.display(), note: twt.$('note').hidden ? null : twt.$('note').textContent, buttons: twt.buttons() }));
    for (const { how, d, note } of cases) {
      if (how !== 'stop') await page.evaluate((hash) => twt.openHash(hash), machine + '&d=' + d);
      const from = (await shown()).display;
      await page.waitForFunction((from) => twt.display() > from + 2000000, { timeout: DEADLINE_MS }, from);
      const going = await shown();
      assert.match(going.note, note);
      assert.deepEqual(going.buttons, { start: false, stop: true, step: false });
      if (how === 'stop') await page.click('#stop'); else await page.keyboard.press('Escape');
      await page.waitForFunction(() => twt.buttons().start && twt.$('note').hidden, { timeout: DEADLINE_MS });
      const stopped = (await shown()).display;
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.equal((await shown()).display, stopped, `after ${how}`);
    }
  });
});

// What the views show at display k of a run that the page has followed to its halt.
function viewsAt(page, k) {
  return page.evaluate((k) => {
    twt.jump(k);
    const cells = [...twt.$('tape').querySelectorAll('[role=listitem]')];
    const rows = [...twt.$('rules').tBodies[0].rows];
    const state = twt.$('tape').querySelector('[aria-current=true] .state');
    return {
      display: twt.display(),
      cells: cells.map((cell) => twt.shown(cell.firstElementChild)),
      head: cells.findIndex((cell) => cell.getAttribute('aria-current') === 'true'),
      state: state ? twt.shown(state) : null,
      trying: rows.filter((row) => row.classList.contains('trying')).map((row) => Number(row.dataset.pos)),
      applied: rows.filter((row) => row.getAttribute('aria-current') === 'true').map((row) => Number(row.dataset.pos)),
      msteps: twt.$('msteps').textContent,
      valuetext: twt.$('timeline').getAttribute('aria-valuetext'),
    };
  }, k);
}
// The tape at display k as the tool's run cut there leaves it: the cells after the marker
// without the separators, the state token before the cell the head reads.
async function tapeAt(file, k) {
  const { stdout } = await runTool(['--utf8', '--max-displays', String(k), file]);
  const end = stdout.toString('utf8').trim().split('\n').pop();
  const tokens = /tape=(.*)$/.exec(end)[1].split(',').map(visibleOf);
  const stateAt = tokens.findIndex((token) => token.startsWith('q'));
  return { cells: tokens.filter((_, i) => i !== stateAt), head: stateAt < tokens.length - 1 ? stateAt : -1, state: tokens[stateAt] };
}

for (const name of ['examples/flip_bits.txt', 'examples/binary_increment.txt']) {
  test(`the tape, the rules and the rule applications of ${name} follow the run`, async () => {
    const file = path.join(source, name);
    const trace = await traceOf(file);
    const starts = applicationStarts(trace);
    const { stdout } = await runTool(['--tokens', '--utf8', file]);
    const tokens = new Map(stdout.toString('utf8').trim().split('\n').slice(0, -1)
      .map((line) => line.split('\t')).map(([pos, text]) => [Number(pos), visibleOf(text)]));
    const marker = [...tokens].find(([pos, text]) => text === '/' && tokens.get(pos + 1) === '/')[0];
    const rulePositions = range(0, marker / RULE_STRIDE - 1).map((i) => 1 + i * RULE_STRIDE);
    // The first display of every phase from the initial state on, a seeded sample and the halt.
    const firstFound = trace.displays.findIndex((d) => d?.phase === PHASE_INITIAL_STATE_FOUND);
    const chosen = new Set([firstFound, trace.count]);
    const seen = new Set();
    for (let k = firstFound; k <= trace.count; k++) {
      if (!seen.has(trace.displays[k].phase)) chosen.add(k);
      seen.add(trace.displays[k].phase);
    }
    const random = seeded(trace.count);
    for (let i = 0; i < 12; i++) chosen.add(firstFound + Math.floor(random() * (trace.count - firstFound)));
    assert.ok(seen.has(PHASE_VALUE_MATCHED) && seen.has(PHASE_STATE_MISMATCH) && seen.has(PHASE_MOVE_RIGHT));
    await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
      const rows = await page.evaluate(() => [...twt.$('rules').tBodies[0].rows].map((row) =>
        [Number(row.dataset.pos), ...[...row.cells].slice(1, 5).map((cell) => twt.shown(cell))]));
      assert.deepEqual(rows, rulePositions.map((pos) => [pos, ...[0, 2, 4, 6].map((i) => tokens.get(pos + i))]));
      await page.keyboard.press('End');
      await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
      for (const k of [...chosen].sort((a, b) => a - b)) {
        const { phase, pos } = trace.displays[k];
        const mstep = starts.filter((s) => s <= k).length;
        const lastStart = starts.filter((s) => s <= k).pop();
        const want = {
          display: k,
          ...(await tapeAt(file, k)),
          trying: RULE_PHASES.includes(phase) ? [ruleOf(pos)] : [],
          applied: lastStart ? [ruleOf(trace.displays[lastStart].pos)] : [],
          msteps: `rule application ${mstep} / ${starts.length}`,
          valuetext: `display ${k}, rule application ${mstep}`,
        };
        assert.deepEqual(await viewsAt(page, k), want, `display ${k} (phase ${phase}, position ${pos})`);
      }
      // The rule applications: next lands on each one's first display, then the halt;
      // previous goes back through them.
      await page.keyboard.press('Home');
      const visit = (id, times) => page.evaluate((id, times) => {
        const seen = [];
        for (let i = 0; i < times && twt.enabled(id); i++) {
          twt.$(id).click();
          seen.push(twt.display());
        }
        return seen;
      }, id, times);
      assert.deepEqual(await visit('next-mstep', starts.length + 5), [...starts, trace.count]);
      assert.deepEqual(await visit('prev-mstep', starts.length), [...starts].reverse());
    });
  });
}

test('breakpoints on a rule and on a state pause a running machine where the rule applies or the state is entered, and travel in the link', async () => {
  const name = 'examples/binary_increment.txt';
  const trace = await traceOf(path.join(source, name));
  const rule = 9;  // q0,1,R,q0
  const ruleStarts = applicationStarts(trace).filter((k) => ruleOf(trace.displays[k].pos) === rule);
  const state = 'q1';
  const entries = stateEntries(trace, state);
  assert.ok(ruleStarts.length >= 3 && entries.length >= 3);
  const toHalt = async (page) => {
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    await page.keyboard.press('Home');
  };
  // Starts the run at UltraHigh times times from where the page stands, noting each pause.
  const pauses = (page, times) => page.evaluate(async (times) => {
    twt.speed('UltraHigh');
    const seen = [];
    for (let i = 0; i < times; i++) {
      twt.$('start').click();
      await twt.until(() => twt.enabled('start') || !twt.enabled('stop'), 'a pause');
      seen.push({ display: twt.display(), note: twt.$('note').hidden ? null : twt.$('note').textContent });
    }
    return seen;
  }, times);
  const pausedAt = (k) => ({ display: k, note: 'Paused at a breakpoint.' });
  const pressed = (page, selector) => page.$eval(selector, (button) => button.getAttribute('aria-pressed'));
  const ruleButton = `#rules tbody tr[data-pos="${rule}"] .bp`;
  const stateButton = '#tape [aria-current=true] .state';
  let link;
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    await toHalt(page);
    await page.click(`#rules tbody tr[data-pos="${rule}"]`);
    assert.equal(await pressed(page, ruleButton), 'true');
    assert.deepEqual(await pauses(page, 3), ruleStarts.slice(0, 3).map(pausedAt));
    // The rule's breakpoint off; one on the state above the head where it is q1.
    await page.click(ruleButton);
    assert.equal(await pressed(page, ruleButton), 'false');
    await page.evaluate((k) => twt.jump(k), entries[0]);
    assert.equal(await page.$eval(stateButton, (button) => twt.shown(button)), state);
    await page.click(stateButton);
    assert.equal(await pressed(page, stateButton), 'true');
    assert.deepEqual(await pauses(page, 2), entries.slice(1, 3).map(pausedAt));
    // Both, from the load, in the link.
    await page.keyboard.press('Home');
    await page.click(`#rules tbody tr[data-pos="${rule}"]`);
    link = await page.evaluate(() => { twt.$('link').click(); return location.href; });
  });
  assert.ok(new URLSearchParams(new URL(link).hash.slice(1)).get('b'), link);
  const both = [...new Set([...ruleStarts, ...entries])].sort((a, b) => a - b);
  await withPage(link, async (page) => {
    assert.equal(await pressed(page, ruleButton), 'true');
    assert.equal(await pressed(page, stateButton), 'false');  // the head's state is q0 here
    assert.deepEqual(await pauses(page, 4), both.slice(0, 4).map(pausedAt));
    await page.evaluate((k) => twt.jump(k), entries[0]);
    assert.equal(await pressed(page, stateButton), 'true');
  });
  // A state breakpoint on the initial state, taken at the load, is shown at the load too.
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    await page.click(stateButton);
    link = await page.evaluate(() => { twt.$('link').click(); return location.href; });
  });
  await withPage(link, async (page) => {
    assert.equal(await pressed(page, stateButton), 'true');
    assert.deepEqual(await pauses(page, 1), [pausedAt(stateEntries(trace, 'q0')[0])]);
  });
});

test('the English lines follow the narration and the status', async () => {
  const name = 'examples/flip_bits.txt';
  const trace = await traceOf(path.join(source, name));
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    const english = () => page.evaluate(() => ({ hidden: twt.$('english-lines').hidden,
      lines: [twt.shown(twt.$('narration-en')), twt.shown(twt.$('machine-en'))] }));
    assert.equal((await english()).hidden, true);
    await page.click('#english');
    assert.deepEqual(await english(), { hidden: false, lines: ['The Turing tape has been read in.', "The machine's state:   value:  "] });
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    const walk = await page.evaluate((n) => {
      const out = [];
      for (let k = 0; k <= n; k++) {
        twt.jump(k);
        out.push({ japanese: twt.texts().slice(2), english: [twt.shown(twt.$('narration-en')), twt.shown(twt.$('machine-en'))] });
      }
      return out;
    }, trace.count);
    assert.deepEqual(walk.at(-1).english, ['Nothing more is defined; this seems to be the end.', "The machine's state: q0 value: B"]);
    // One English line for each Japanese one, and it changes exactly when that changes.
    for (const part of [0, 1]) {
      const englishOf = new Map();
      walk.forEach(({ japanese, english: lines }, k) => {
        if (englishOf.has(japanese[part])) assert.equal(lines[part], englishOf.get(japanese[part]), `display ${k}`);
        englishOf.set(japanese[part], lines[part]);
        if (k > 0) {
          assert.equal(lines[part] !== walk[k - 1].english[part], japanese[part] !== walk[k - 1].japanese[part], `display ${k}`);
        }
      });
      assert.equal(new Set(englishOf.values()).size, englishOf.size);
      assert.ok(englishOf.size >= 3);
    }
    await page.click('#english');
    assert.equal((await english()).hidden, true);
  });
});

test('export downloads the configuration trace that tapewright-trace --configs prints', async () => {
  const cases = [
    { name: 'examples/flip_bits.txt', download: 'flip_bits.configs.txt' },
    { name: 'examples/binary_increment.txt', download: 'binary_increment.configs.txt' },
    { name: 'tests/browser/fixtures/japanese.txt', download: 'japanese.configs.txt' },
    { name: 'tests/browser/fixtures/control_bytes.txt', download: 'control_bytes.configs.txt' },
    // As far as End goes on a machine that never halts, and a last line that says so.
    { name: 'tests/browser/fixtures/sweep_forever.txt', download: 'sweep_forever.configs.txt', maxDisplays: 10000000,
      cut: '(the trace is cut here: the machine had not halted within 10,000,000 displays)\n' },
  ];
  await withPage(pageUrl, async (page) => {
    await page.evaluate(() => {
      // The download's link is taken instead of followed.
      HTMLAnchorElement.prototype.click = function () { window.downloaded = { href: this.href, name: this.download }; };
    });
    for (const { name, download, maxDisplays, cut = '' } of cases) {
      const { status, stdout } = await runTool(['--configs', '--utf8', ...(maxDisplays ? ['--max-displays', String(maxDisplays)] : []), name]);
      assert.equal(status, maxDisplays ? 3 : 0);
      await (await page.$('#open')).uploadFile(path.join(source, name));
      await page.waitForFunction((file) => document.title === file + ' - tapewright', { timeout: DEADLINE_MS }, path.basename(name));
      const got = await page.evaluate(async () => {
        window.downloaded = null;
        twt.$('export').click();
        return { name: downloaded.name, text: await (await fetch(downloaded.href)).text() };
      });
      assert.equal(got.name, download);
      assert.equal(got.text, stdout.toString('utf8') + cut, name);
    }
  }, { schemes: ['file:', 'data:', 'blob:'] });
});

test('control bytes in the machine show as badges in the lines, the status, the tape and the rules', async () => {
  const name = 'tests/browser/fixtures/control_bytes.txt';
  const file = path.join(source, name);
  const trace = await traceOf(file);
  const badgesOf = (text) => [...text.matchAll(/\uE000(.*?)\uE001/g)].map((m) => m[1]);
  // A display whose status names a state with a line break and a symbol with a tab.
  const k = trace.displays.findIndex((d) => d && badgesOf(d.texts[3]).join() === 'LF,TAB');
  assert.ok(k > 0);
  const tape = await tapeAt(file, k);
  const { stdout } = await runTool(['--tokens', '--utf8', file]);
  const ruleTokens = stdout.toString('utf8').split('\n').map((line) => line.split('\t'))
    .filter(([pos]) => Number(pos) >= 1 && Number(pos) < 25 && Number(pos) % 2 === 1).map(([, text]) => visibleOf(text));
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    const got = await page.evaluate((k) => {
      twt.jump(k);
      const badges = (selector) => [...document.querySelectorAll(selector + ' .ctl')].map((b) => b.textContent);
      return { line2: badges('#line2'), narration: badges('#narration'), machine: badges('#machine'), tape: badges('#tape'),
        rules: badges('#rules'), next: twt.shown(twt.$('rules').tBodies[0].rows[0].cells[4]) };
    }, k);
    assert.deepEqual(got.line2, badgesOf(trace.displays[k].texts[1]));
    assert.deepEqual(got.narration, badgesOf(trace.displays[k].texts[2]));
    assert.deepEqual(got.machine, ['LF', 'TAB']);
    assert.deepEqual(got.tape, tape.cells.flatMap((cell, i) => [...badgesOf(cell), ...(i === tape.head ? badgesOf(tape.state) : [])]));
    assert.deepEqual(got.rules, ruleTokens.flatMap(badgesOf));
    assert.equal(got.next, 'q' + badge(0x0a) + '1');
    assert.ok(got.line2.includes('DEL') && got.line2.includes('ESC') && got.line2.includes('^A'));
  });
});

// The first hour in the page: what is kept across reloads, links that cannot be read,
// an edited text, the keys after a load, long files, files saved as UTF-8, the head off
// the tape, breakpoints on any state, the examples and the print.
const setText = (page, text) => page.evaluate((text) => {
  const editor = twt.$('source');
  editor.value = text;
  editor.dispatchEvent(new Event('input', { bubbles: true }));
}, text);
const waitReady = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: DEADLINE_MS });
// The bytes of the machine in the editor, as the link carries them.
const editorBytes = async (page) => Buffer.from(await page.evaluate(() => {
  twt.$('link').click();
  return new URLSearchParams(location.hash.slice(1)).get('m');
}), 'base64url');
const editorState = (page) => page.evaluate(() => ({
  value: twt.$('source').value, title: document.title, counter: twt.$('counter').textContent,
  edited: !twt.$('edited').hidden, rules: twt.$('rules').tBodies[0].rows.length,
  marks: [...document.querySelectorAll('#source-marks mark')].map((mark) => mark.textContent),
  kept: twt.$('kept-note').hidden ? null : twt.$('kept-text').textContent,
  note: twt.$('note').hidden ? null : twt.$('note').textContent, focus: document.activeElement.id,
}));
const uploadAndWait = async (page, file) => {
  await (await page.$('#open')).uploadFile(file);
  await page.waitForFunction((name) => document.title === name + ' - tapewright', { timeout: DEADLINE_MS }, path.basename(file));
};
const latin1 = (relative) => readFile(relative).toString('latin1');

test('the editor\'s text is kept across reloads; a link\'s machine stands in for it until the note brings it back', async () => {
  await withPage(pageUrl, async (page) => {
    const typed = 'q0,1,R,q0//q0,1,€,1';
    await setText(page, typed);
    await page.reload();
    await waitReady(page);
    let got = await editorState(page);
    assert.deepEqual([got.value, got.marks, got.edited, got.counter, got.rules], [typed, ['€'], false, 'display 0', 1]);
    // An opened file is kept byte for byte, with its name.
    await uploadAndWait(page, path.join(source, 'tests/trace/check/zero_byte.tm'));
    await page.goto(pageUrl + '?again');
    await waitReady(page);
    got = await editorState(page);
    assert.deepEqual([got.value, got.title, got.kept], [latin1('tests/trace/check/zero_byte.tm'), 'zero_byte.tm - tapewright', null]);
    // A link's machine is shown; the note brings the kept text back and leaves the link.
    await page.goto(pageUrl + '?link' + linkOf(readFile('examples/flip_bits.txt')));
    await waitReady(page);
    got = await editorState(page);
    assert.equal(got.value, latin1('examples/flip_bits.txt'));
    assert.match(got.kept, /the link's machine; the text you left here is still kept/);
    await page.click('#restore-kept');
    got = await editorState(page);
    assert.deepEqual([got.value, got.kept, got.edited, got.counter, got.focus], [latin1('tests/trace/check/zero_byte.tm'), null, false, 'display 0', 'start']);
    assert.equal(await page.evaluate(() => location.hash), '');
    // Edited, the link's machine is the one kept.
    await page.goto(pageUrl + '?edit' + linkOf(readFile('examples/skip_ones.txt')));
    await waitReady(page);
    assert.ok((await editorState(page)).kept);
    await setText(page, latin1('examples/skip_ones.txt') + ',1');
    assert.equal((await editorState(page)).kept, null);
    await page.goto(pageUrl + '?plain');
    await waitReady(page);
    assert.equal((await editorState(page)).value, latin1('examples/skip_ones.txt') + ',1');
  });
});

test('a link that cannot be read whole says what was left out, and the page starts ready with what could be read', async () => {
  const machine = linkOf(readFile('examples/skip_ones.txt'));
  const halt = 165;
  const loaded = { start: true, stop: false, step: true };
  const cases = [
    { hash: '#m=!!!', note: /machine \(m\) is not base64url/, first: true },
    { hash: '#m=cTAsM', note: /machine \(m\) is not base64url/, first: true },
    { hash: machine + '&d=abc', note: /\(d=abc\) is not a whole number/ },
    { hash: machine + '&d=-5', note: /\(d=-5\) is not a whole number/ },
    { hash: machine + '&d=1.5', note: /\(d=1.5\) is not a whole number/ },
    { hash: machine + '&d=', note: /\(d=\) is not a whole number/ },
    { hash: machine + '&d=99999999999999999999', note: /\(d=99999999999999999999\) is more than any run counts/, display: halt },
    { hash: machine + '&b=r1.zz.r.s!!.s.s' + Buffer.from([0xff]).toString('base64url'), note: /\(b\) zz, r, s!!, s, s_w could not be read/, rules: [1] },
  ];
  for (const { hash, note, first = false, display = 0, rules = [] } of cases) {
    await withPage(pageUrl + hash, async (page) => {
      const got = await page.evaluate(() => ({
        display: twt.display(), buttons: twt.buttons(), value: twt.$('source').value,
        link: twt.enabled('link'), export: twt.enabled('export'), back: twt.enabled('back'),
        note: twt.$('note').hidden ? null : twt.$('note').textContent,
        rules: [...document.querySelectorAll('#rules .bp[aria-pressed=true]')].map((b) => Number(b.closest('tr').dataset.pos)),
      }));
      assert.match(got.note ?? '', note, hash);
      assert.equal(got.display, display, hash);
      assert.deepEqual(got.buttons, display === halt ? { start: false, stop: false, step: false } : loaded, hash);
      assert.deepEqual([got.link, got.export, got.back], [true, true, display > 0], hash);
      assert.equal(got.value, latin1(first ? 'examples/flip_bits.txt' : 'examples/skip_ones.txt'), hash);
      assert.deepEqual(got.rules, rules, hash);
    });
  }
  // Pasted into an open page, such a link leaves the editor as it was.
  await withPage(pageUrl + machine, async (page) => {
    await page.evaluate(() => twt.openHash('#m=%%%'));
    const got = await editorState(page);
    assert.match(got.note, /machine \(m\) is not base64url/);
    assert.equal(got.value, latin1('examples/skip_ones.txt'));
  });
});

test('an edited text says so beside the run, and start and step load it first', async () => {
  const flip = await traceOf(path.join(source, 'examples/flip_bits.txt'));
  const skip = await traceOf(path.join(source, 'examples/skip_ones.txt'));
  await withPage(pageUrl + linkOf(readFile('examples/flip_bits.txt')), async (page) => {
    await page.evaluate(() => twt.speed('UltraHigh'));
    assert.equal((await editorState(page)).edited, false);
    await setText(page, latin1('examples/skip_ones.txt'));
    assert.equal((await editorState(page)).edited, true);
    assert.equal(await page.$eval('#edited', (e) => e.textContent), 'edited: press load');
    assert.deepEqual(await page.evaluate(() => twt.buttons()), { start: true, stop: false, step: true });
    await page.click('#start');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    let got = await editorState(page);
    assert.deepEqual([got.edited, got.rules, got.counter], [false, 1, `display ${skip.count} / ${skip.count}`]);
    assert.deepEqual(await page.evaluate(() => twt.texts()), skip.displays[skip.count].texts);
    // At the halt, an edit turns step on again; the key steps into the new machine.
    await setText(page, latin1('examples/flip_bits.txt'));
    assert.deepEqual(await page.evaluate(() => twt.buttons()), { start: true, stop: false, step: true });
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => twt.$('edited').hidden && twt.display() === 1, { timeout: DEADLINE_MS });
    got = await editorState(page);
    assert.equal(got.rules, 4);
    assert.deepEqual(await page.evaluate(() => twt.texts()), flip.displays[1].texts);
  });
});

test('a load hands the keys to start, and in the speed group the arrow keys change the speed', async () => {
  await withPage(pageUrl, async (page) => {
    await page.click('#load');
    assert.equal((await editorState(page)).focus, 'start');
    await page.focus('#source');
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    assert.equal((await editorState(page)).focus, 'start');
    await page.focus('#source');
    await uploadAndWait(page, path.join(source, 'examples/skip_ones.txt'));
    assert.equal((await editorState(page)).focus, 'start');
    // Space on start, as the footer says, starts the run.
    await page.keyboard.press('Space');
    assert.deepEqual(await page.evaluate(() => twt.buttons()), { start: false, stop: true, step: false });
    await page.click('#stop');
    const before = await page.evaluate(() => twt.display());
    await page.focus('input[name=speed][value=Normal]');
    const speeds = [];
    for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowLeft', 'ArrowDown']) {
      await page.keyboard.press(key);
      speeds.push(await page.$eval('#speed', (e) => e.textContent));
    }
    assert.deepEqual(speeds, ['speed:Low', 'speed:Normal', 'speed:High', 'speed:Normal']);
    assert.equal(await page.evaluate(() => twt.display()), before, 'no key of the speed group stepped');
  });
});

// The text a load reads of a file, from the tool's tokens (without the blank cells).
async function loadedTextOf(file) {
  const { stdout } = await runTool(['--tokens', file]);
  const lines = stdout.toString('latin1').split('\n').filter(Boolean);
  const count = Number(/^count (\d+)$/.exec(lines.pop())[1]);
  const texts = lines.slice(0, count - 20).map((line) => line.slice(line.indexOf('\t') + 1));
  return Buffer.from(texts.join('').replace(/\\(\\|x([0-9a-f]{2}))/g, (_, what, hex) => (hex ? String.fromCharCode(parseInt(hex, 16)) : '\\')), 'latin1');
}

test('a file longer than a load reads keeps in the editor what a load reads of it, with a note of what is left out', async () => {
  const [fiveMegabytes, longCrlf, cutCharacter] = mistakenMachines().filter((file) =>
    ['five_megabytes.tm', 'long_crlf.tm', 'cut_character.tm'].includes(path.basename(file)));
  const cases = [
    { file: fiveMegabytes, note: /holds 5,242,894 bytes\. A load reads only its first 999 bytes of text .* the last 5,241,895 bytes of the file are left out\.$/ },
    { file: longCrlf, note: /A load reads only its first 999 bytes of text \(a CR LF pair counts as one\)/ },
    { file: cutCharacter, note: /left out\. The two-byte character that the limit cut in two is left out too\.$/, half: true },
  ];
  await withPage(pageUrl, async (page) => {
    for (const { file, note, half = false } of cases) {
      const read = await loadedTextOf(file);
      assert.equal(read.length, 999);
      const want = half ? read.subarray(0, 998) : read;
      await uploadAndWait(page, file);
      const got = await page.evaluate(() => ({ note: twt.$('cut-note').hidden ? null : twt.$('cut-note').textContent,
        bytes: twt.$('bytes').textContent, value: twt.$('source').value }));
      assert.match(got.note ?? '', note, file);
      assert.equal(got.bytes, `${want.length} / 999 bytes`);
      assert.deepEqual(await editorBytes(page), want, file);
      assert.ok(!got.value.includes('\r'));
    }
    // A file of its own size again: no note.
    await uploadAndWait(page, path.join(source, 'examples/flip_bits.txt'));
    assert.equal(await page.$eval('#cut-note', (e) => e.hidden), true);
  });
});

test('a file saved as UTF-8 becomes code page 932 with one press beside its finding', async () => {
  const withMore = path.join(scratch, 'utf8_bom_euro.tm');
  fs.writeFileSync(withMore, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('q0,1,あ€,q0//q0,1\r\n', 'utf8')]));
  const cases = [
    { file: path.join(source, 'tests/trace/check/utf8_file.tm'), text: 'q0,1,あ,q0//q0,1', marks: [] },
    { file: withMore, text: 'q0,1,あ€,q0//q0,1\n', marks: ['€'] },
  ];
  await withPage(pageUrl, async (page) => {
    for (const { file, text, marks } of cases) {
      await uploadAndWait(page, file);
      await page.waitForSelector('#findings .convert');
      await page.click('#findings .convert');
      // The findings of the bytes it became are the tool's.
      const converted = path.join(scratch, 'converted-' + path.basename(file));
      fs.writeFileSync(converted, toCp932(text.replace('€', '')));
      const want = (await runTool(['--check', '--lang', 'en', converted])).stdout.toString('utf8').split('\n').filter(Boolean)
        .map((line) => line.slice(converted.length + 1));
      await page.waitForFunction((want) => JSON.stringify([...document.querySelectorAll('#findings li .text')]
        .map((item) => item.textContent)) === JSON.stringify(want), { timeout: DEADLINE_MS }, want);
      const got = await editorState(page);
      assert.equal(got.value, text, file);
      assert.deepEqual(got.marks, marks, file);
      assert.deepEqual(await editorBytes(page), toCp932(text.replace('€', '')), file);
      assert.equal(await page.$$eval('#findings .convert', (buttons) => buttons.length), 0);
    }
  });
});

test('a head off the tape stands on a marked cell of its own past the end or before the start, with its state above it', async () => {
  for (const [name, where, words] of [['examples/off_the_end.txt', 'last', /past the end/], ['examples/clear_leftwards.txt', 'first', /before the start/]]) {
    const trace = await traceOf(path.join(source, name));
    await withPage(pageUrl + linkOf(readFile(name)) + '&d=' + trace.count, async (page) => {
      const tapeNow = () => page.evaluate(() => {
        const cells = [...twt.$('tape').querySelectorAll('[role=listitem]')];
        return cells.map((cell, i) => ({ i, off: cell.classList.contains('off'), head: cell.getAttribute('aria-current') === 'true',
          text: twt.shown(cell.firstElementChild), state: cell.querySelector('.state')?.textContent ?? null,
          words: cell.textContent, last: i === cells.length - 1 }));
      });
      const cells = await tapeNow();
      const off = cells.filter((cell) => cell.off);
      assert.equal(off.length, 1, name);
      assert.deepEqual([off[0].head, off[0].text, off[0].state], [true, '', 'q0'], name);
      assert.ok(where === 'first' ? off[0].i === 0 : off[0].last, name);
      assert.match(off[0].words, words);
      await page.keyboard.press('ArrowLeft');
      assert.deepEqual((await tapeNow()).filter((cell) => cell.off), [], `${name}: on the tape before the halt`);
    });
  }
});

test('a breakpoint goes on any state from the rules, and a load keeps the breakpoints the new machine still has', async () => {
  const name = 'examples/binary_increment.txt';
  const trace = await traceOf(path.join(source, name));
  const entries = stateEntries(trace, 'q2');
  const breakpointsOf = (page) => page.evaluate(() => {
    twt.$('link').click();
    return new URLSearchParams(location.hash.slice(1)).get('b');
  });
  const q2 = 's' + Buffer.from('q2').toString('base64url');
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    await page.click('#rules .state-bp[data-state="q2"]');
    const pressed = await page.$$eval('#rules .state-bp[data-state="q2"]', (buttons) => buttons.map((b) => b.getAttribute('aria-pressed')));
    assert.deepEqual(pressed, ['true', 'true']);
    assert.equal(await page.$eval('#rules tbody tr[data-pos="25"] .bp', (b) => b.getAttribute('aria-pressed')), 'false',
      'a state\'s press is not the rule\'s');
    const paused = await page.evaluate(async () => {
      twt.speed('UltraHigh');
      twt.$('start').click();
      await twt.until(() => twt.enabled('start'), 'a pause');
      return { display: twt.display(), note: twt.$('note').textContent };
    });
    assert.deepEqual(paused, { display: entries[0], note: 'Paused at a breakpoint.' });
    await page.click('#rules tbody tr[data-pos="9"] .bp');
    assert.equal(await breakpointsOf(page), 'r9.' + q2);
    // A longer tape: the same rules, both breakpoints stay.
    await setText(page, latin1(name) + ',1');
    await page.click('#load');
    assert.equal(await breakpointsOf(page), 'r9.' + q2);
    // Without the rules that name q2 only r9 stays.
    await setText(page, latin1(name).replace('q1,1,0,q2/q2,0,L,q1/', ''));
    await page.click('#load');
    assert.equal(await breakpointsOf(page), 'r9');
  });
});

test('the examples menu loads each example as its file', async () => {
  await withPage(pageUrl, async (page) => {
    const names = listDir('examples', '.txt');
    assert.deepEqual(await page.$$eval('#example-list button', (buttons) => buttons.map((b) => b.textContent)),
      names.map((name) => path.basename(name)));
    for (const name of names) {
      await page.click('#examples summary');
      await page.evaluate((file) => [...document.querySelectorAll('#example-list button')].find((b) => b.textContent === file).click(),
        path.basename(name));
      const got = await editorState(page);
      assert.deepEqual([got.value, got.title, got.counter, got.focus, got.edited], [latin1(name), path.basename(name) + ' - tapewright', 'display 0', 'start', false]);
      assert.ok(got.rules > 0);
      assert.equal(await page.$eval('#examples', (menu) => menu.open), false);
    }
  });
});

// The state diagram as a person reads it: its nodes by name and index, its arrows with
// their rule lines (number, text), the rule table's rows and the state above the tape;
// names and texts in the badge form of twt.shown.
function diagramOf(page) {
  return page.evaluate(() => {
    const badged = (value) => value.replace(/[\x00-\x1f\x7f]/g, (c) => {
      const names = { 0x09: 'TAB', 0x0a: 'LF', 0x0d: 'CR', 0x1b: 'ESC', 0x7f: 'DEL' };
      const code = c.charCodeAt(0);
      return '\uE000' + (names[code] ?? '^' + String.fromCharCode(code + 0x40)) + '\uE001';
    });
    const svg = twt.$('diagram').querySelector('svg');
    const nodes = [...svg.querySelectorAll('.state')].map((node) => ({
      index: Number(node.dataset.index), name: badged(node.dataset.state), halting: node.querySelectorAll('circle:not(.bp)').length === 2,
      shown: [...node.querySelectorAll('text')].map((text) => twt.shown(text)).join(''),
    }));
    const nameOf = (index) => nodes.find((node) => node.index === index).name;
    const arrows = [...svg.querySelectorAll('.edge:not(.start)')].map((edge) => ({
      from: nameOf(Number(edge.dataset.from)), to: nameOf(Number(edge.dataset.to)), dashed: edge.classList.contains('never'),
      rules: [...edge.querySelectorAll('.rule')].map((line) => ({ rule: Number(line.dataset.rule),
        text: twt.shown(line.querySelector('text')), never: line.classList.contains('never') })),
    }));
    const rows = [...twt.$('rules').tBodies[0].rows].map((row) => [...row.cells].slice(1, 5).map((cell) => twt.shown(cell)));
    const tapeState = twt.$('tape').querySelector('.state');
    return { nodes, arrows, rows, tapeState: tapeState ? twt.shown(tapeState) : null, starts: svg.querySelectorAll('.edge.start').length,
      title: svg.querySelector('title')?.textContent, desc: svg.querySelector('desc')?.textContent,
      labelledBy: svg.getAttribute('aria-labelledby'), role: svg.getAttribute('role') };
  });
}
// What Graphviz reads of tapewright-trace --dot: each node's label and each edge's ends
// and label lines, in the badge form (the tool escapes as --utf8 does).
async function dotOf(file) {
  const { status, stdout, stderr } = await runTool(['--dot', file]);
  assert.equal(status, 0, stderr);
  const dot = spawnSync('dot', ['-Tjson'], { input: stdout, maxBuffer: 1 << 26 });
  assert.equal(dot.status, 0, `dot -Tjson: ${dot.stderr}`);
  assert.equal(dot.stderr.toString(), '', `dot -Tjson for ${file}`);
  const json = JSON.parse(dot.stdout.toString('utf8'));
  // DOT's escapes: \\ and \" stand for themselves, \n and \l end a line.
  const lines = (label) => label.replace(/\\([\\"nl])/g, (_, c) => (c === 'n' || c === 'l' ? '\n' : c)).split('\n');
  const byId = new Map(json.objects.map((o) => [o._gvid, o]));
  const nodes = json.objects.filter((o) => o.name !== 'start')
    .map((o) => ({ name: visibleOf(lines(o.label).join('')), halting: o.shape === 'doublecircle' }));
  const edges = (json.edges ?? []).filter((e) => byId.get(e.tail).name !== 'start').map((e) => ({
    from: visibleOf(lines(byId.get(e.tail).label).join('')), to: visibleOf(lines(byId.get(e.head).label).join('')),
    labels: lines(e.label).filter(Boolean).map(visibleOf), dashed: e.style === 'dashed',
  }));
  const start = (json.edges ?? []).filter((e) => byId.get(e.tail).name === 'start').map((e) => visibleOf(lines(byId.get(e.head).label).join('')));
  return { nodes, edges, start };
}
// The diagram against the rule table and the tape, and --dot against the diagram.
async function checkDiagram(page, machine) {
  await openBytes(page, machine.bytes);
  const d = await diagramOf(page);
  const what = `${machine.name} (${JSON.stringify(machine.bytes.toString('latin1'))})`;
  // A node for every state the rule table names and the tape's state, once each, its name shown.
  const names = new Set(d.rows.flatMap((row) => [row[0], row[3]]));
  if (d.tapeState !== null) names.add(d.tapeState);
  assert.deepEqual(new Set(d.nodes.map((node) => node.name)), names, what);
  assert.equal(d.nodes.length, names.size, what);
  for (const node of d.nodes) {
    assert.equal(node.shown, node.name, what);
    assert.equal(node.halting, !d.rows.some((row) => row[0] === node.name), `${what}: ${node.name}`);
  }
  assert.equal(d.starts, d.tapeState === null ? 0 : 1, what);
  // A rule line for every row, numbered as the rule table counts them, on its own arrow; one
  // arrow per state and next state; dashed where an earlier row has its state and symbol.
  const lines = d.arrows.flatMap((arrow) => arrow.rules.map((rule) => ({ ...rule, from: arrow.from, to: arrow.to })));
  assert.deepEqual(lines.map((line) => line.rule).sort((a, b) => a - b), range(1, d.rows.length), what);
  for (const line of lines) {
    const [state, symbol, action, next] = d.rows[line.rule - 1];
    assert.deepEqual([line.from, line.to, line.text], [state, next, symbol + ' → ' + action], `${what}: rule ${line.rule}`);
    const shadowed = d.rows.slice(0, line.rule - 1).some((row) => row[0] === state && row[1] === symbol);
    assert.equal(line.never, shadowed, `${what}: rule ${line.rule}`);
  }
  assert.equal(new Set(d.arrows.map((arrow) => JSON.stringify([arrow.from, arrow.to]))).size, d.arrows.length, what);
  assert.match(d.desc, new RegExp(`^State diagram: ${names.size} states?, ${d.rows.length} rules?; the rule table lists every rule$`));
  assert.ok(d.title && d.role === 'img' && d.labelledBy === 'diagram-svg-title diagram-svg-desc', what);
  // Graphviz finds the same nodes, arrows and lines in --dot.
  const dot = await dotOf(machine.file);
  const sorted = (list) => list.map((item) => JSON.stringify(item)).sort();
  assert.deepEqual(sorted(dot.nodes), sorted(d.nodes.map(({ name, halting }) => ({ name, halting }))), `${what}: --dot`);
  assert.deepEqual(sorted(dot.edges), sorted(d.arrows.map((arrow) => ({ from: arrow.from, to: arrow.to,
    labels: arrow.rules.map((rule) => rule.text), dashed: arrow.dashed }))), `${what}: --dot`);
  assert.deepEqual(dot.start, d.tapeState === null ? [] : [d.tapeState], `${what}: --dot`);
}

test('the state diagram of every example, fixture and random machine draws the states and rules of the rule table, and --dot names the same', async () => {
  const machines = [...listDir('examples', '.txt'), ...listDir('tests/browser/fixtures', '.txt')].map((name) => ({
    name, file: path.join(source, name), bytes: readFile(name),
  }));
  const random = seeded(RANDOM_SEED + 1);
  for (let i = 0; i < RANDOM_MACHINES; i++) {
    const file = path.join(scratch, `diagram-${i}.txt`);
    const bytes = randomMachine(random);
    fs.writeFileSync(file, bytes);
    machines.push({ name: `random machine ${i}`, file, bytes });
  }
  await withPage(pageUrl, async (page) => {
    for (const machine of machines) await checkDiagram(page, machine);
  });
});

// What the diagram and the rule table mark at the display shown, and the state the
// status bar names.
function marksNow() {
  const svg = twt.$('diagram').querySelector('svg');
  const rows = [...twt.$('rules').tBodies[0].rows];
  const numbers = (list) => list.map((item) => Number(item.dataset.rule)).sort((a, b) => a - b);
  const current = [...svg.querySelectorAll('.state.current')].map((node) => node.dataset.state);
  return {
    current, status: twt.shown(twt.$('machine')),
    trying: numbers([...svg.querySelectorAll('.rule.trying')]),
    tableTrying: rows.flatMap((row, i) => (row.classList.contains('trying') ? [i + 1] : [])),
    applied: numbers([...svg.querySelectorAll('.rule.applied')]),
    tableApplied: rows.flatMap((row, i) => (row.getAttribute('aria-current') === 'true' ? [i + 1] : [])),
    arrowsTrying: svg.querySelectorAll('.edge.trying').length,
  };
}

test('the diagram marks the state the status bar names and the rules the rule table marks, forwards, after step back and by jumps', async () => {
  const names = ['examples/flip_bits.txt', 'examples/binary_increment.txt', 'examples/busy_beaver_2.txt',
    'tests/browser/fixtures/control_bytes.txt', 'tests/browser/fixtures/odd_names.txt'];
  await withPage(pageUrl, async (page) => {
    await page.exposeFunction('stateOfStatus', (status) => stateOf(status));
    await page.evaluate(`window.marksNow = ${marksNow.toString()}`);
    for (const name of names) {
      await openBytes(page, readFile(name));
      const result = await page.evaluate(async () => {
        const badged = (value) => value.replace(/[\x00-\x1f\x7f]/g, (c) => {
          const names = { 0x09: 'TAB', 0x0a: 'LF', 0x0d: 'CR', 0x1b: 'ESC', 0x7f: 'DEL' };
          return '\uE000' + (names[c.charCodeAt(0)] ?? '^' + String.fromCharCode(c.charCodeAt(0) + 0x40)) + '\uE001';
        });
        const states = [...twt.$('diagram').querySelectorAll('.state')].map((node) => badged(node.dataset.state));
        twt.speed('UltraHigh');
        const bad = [];
        const seen = { current: 0, trying: 0, applied: 0 };
        const check = async (how) => {
          const m = marksNow();
          const named = await window.stateOfStatus(m.status);
          const wantCurrent = states.includes(named) ? [named] : [];
          const got = { current: m.current.map(badged), trying: m.trying, applied: m.applied, arrows: m.arrowsTrying };
          const want = { current: wantCurrent, trying: m.tableTrying, applied: m.tableApplied, arrows: m.tableTrying.length };
          if (JSON.stringify(got) !== JSON.stringify(want)) bad.push({ display: twt.display(), how, got, want });
          seen.current += got.current.length;
          seen.trying += got.trying.length;
          seen.applied += got.applied.length;
        };
        await check('load');
        for (let k = 1; k <= 600 && !twt.$('counter').textContent.includes(' / '); k++) {
          await twt.stepOnce();
          if (k % 3 === 0) await check('step');
        }
        for (let k = 0; k < 200 && twt.enabled('back'); k++) {
          twt.$('back').click();
          if (k % 3 === 0) await check('back');
        }
        for (const k of [0, 1, 57, 233, 412, 99, 598]) {
          twt.jump(k);
          await check('timeline');
        }
        return { bad: bad.slice(0, 4), badCount: bad.length, seen };
      });
      assert.equal(result.badCount, 0, `${name}: ${JSON.stringify(result.bad, null, 1)}`);
      assert.ok(result.seen.current > 50 && result.seen.trying > 5 && result.seen.applied > 5, `${name}: ${JSON.stringify(result.seen)}`);
    }
  });
});

test('a print shows the machine\'s text, the window, the tape and the rules, and none of the controls', async () => {
  const name = 'examples/binary_increment.txt';
  await withPage(pageUrl + linkOf(readFile(name)) + '&d=1000', async (page) => {
    await page.emulateMediaType('print');
    const seen = await page.evaluate(() => {
      const visible = (selector) => [...document.querySelectorAll(selector)].some((e) => e.getClientRects().length > 0);
      const shown = ['#print-source', '#line1', '#line2', '#narration', '#tape .cell', '#rules tbody tr'];
      const hidden = ['#source', '#load', '#open', '#examples', '.controls', '#findings', 'footer', '#rules .bp'];
      return { shown: shown.filter((s) => !visible(s)), hidden: hidden.filter(visible), text: twt.shown(twt.$('print-source')) };
    });
    assert.deepEqual(seen, { shown: [], hidden: [], text: latin1(name) });
    const pdf = await page.pdf({ format: 'A4' });
    assert.equal(Buffer.from(pdf.subarray(0, 5)).toString(), '%PDF-');
    if (options.screenshots) fs.writeFileSync(path.join(path.resolve(options.screenshots), 'print.pdf'), pdf);
  });
});

test('odd names are drawn whole and escaped in the diagram, in its saved SVG and in --dot', async () => {
  const name = 'tests/browser/fixtures/odd_names.txt';
  const tokens = (await runTool(['--tokens', '--utf8', name])).stdout.toString('utf8').trim().split('\n').slice(0, -1)
    .map((line) => visibleOf(line.split('\t')[1]));
  const longest = tokens.reduce((a, b) => (b.length > a.length ? b : a), '');
  assert.equal(Buffer.byteLength(toCp932(longest)), 255, 'the fixture holds a name of 255 bytes');
  const wanted = ['a b', 'q"<&>', '状態', 'q\uE000LF\uE0012', 'back\\slash', longest];
  await withPage(pageUrl, async (page) => {
    await page.evaluate(() => {
      HTMLAnchorElement.prototype.click = function () { window.downloaded = { href: this.href, name: this.download }; };
    });
    await (await page.$('#open')).uploadFile(path.join(source, name));
    await page.waitForFunction(() => document.title === 'odd_names.txt - tapewright', { timeout: DEADLINE_MS });
    const d = await diagramOf(page);
    for (const want of wanted) assert.ok(d.nodes.some((node) => node.name === want && node.shown === want), want);
    // The name of 255 bytes in lines of at most twenty characters, each inside its circle.
    const drawn = await page.evaluate(() => {
      const node = [...twt.$('diagram').querySelectorAll('.state')].find((n) => n.dataset.state.length > 100);
      const circle = node.querySelector('circle');
      const [cx, cy, r] = ['cx', 'cy', 'r'].map((a) => circle[a].baseVal.value);
      return [...node.querySelectorAll('text')].map((text) => {
        const box = text.getBBox();
        const corners = [[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height], [box.x + box.width, box.y + box.height]];
        return { length: [...text.textContent].length, inside: corners.every(([x, y]) => Math.hypot(x - cx, y - cy) <= r) };
      });
    });
    assert.ok(drawn.length >= 7, `${drawn.length} lines`);
    assert.deepEqual(drawn.filter((line) => line.length > 20 || !line.inside), []);
    // save SVG: one standalone file that an XML parser reads, with its look inline.
    const saved = await page.evaluate(async () => {
      window.downloaded = null;
      twt.$('save-svg').click();
      const text = await (await fetch(downloaded.href)).text();
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      return { name: downloaded.name, text, error: doc.querySelector('parsererror')?.textContent ?? null,
        root: doc.documentElement.namespaceURI, styled: doc.querySelector('style')?.textContent.includes('.tw-diagram .state') ?? false,
        names: [...doc.querySelectorAll('.state')].map((node) => node.getAttribute('data-state')),
        rules: doc.querySelectorAll('[data-rule]').length };
    });
    assert.equal(saved.name, 'odd_names.diagram.svg');
    assert.equal(saved.error, null);
    assert.equal(saved.root, 'http://www.w3.org/2000/svg');
    assert.ok(saved.styled);
    assert.ok(saved.text.includes('q&quot;&lt;&amp;&gt;') && saved.text.includes('>q"&lt;&amp;&gt;<'), 'escaped in attributes and text');
    assert.ok(saved.names.includes('a b') && saved.names.includes('q"<&>') && saved.names.includes('q\n2'));
    assert.equal(saved.rules, d.rows.length);
  }, { schemes: ['file:', 'data:', 'blob:'] });
  // dot draws it, and reads back the names.
  const dot = await dotOf(path.join(source, name));
  for (const want of wanted) assert.ok(dot.nodes.some((node) => node.name === want), want);
  const svg = spawnSync('dot', ['-Tsvg'], { input: (await runTool(['--dot', name])).stdout });
  assert.equal(svg.status, 0);
  assert.ok(svg.stdout.toString('utf8').includes('q&quot;&lt;&amp;&gt;'), 'dot -Tsvg draws the name, escaped');
});

test('a click on a rule line or a state of the diagram sets the breakpoints of the rule table and the tape, shown on both', async () => {
  const name = 'examples/binary_increment.txt';
  await withPage(pageUrl + linkOf(readFile(name)), async (page) => {
    const marks = () => page.evaluate(() => ({
      table: [...twt.$('rules').tBodies[0].rows].flatMap((row, i) => (row.querySelector('.bp').getAttribute('aria-pressed') === 'true' ? [i + 1] : [])),
      lines: [...twt.$('diagram').querySelectorAll('.rule.breakpoint')].map((line) => Number(line.dataset.rule)),
      states: [...twt.$('diagram').querySelectorAll('.state.breakpoint')].map((node) => node.dataset.state),
      tapeState: twt.$('tape').querySelector('.state').getAttribute('aria-pressed'),
      link: (twt.$('link').click(), new URLSearchParams(location.hash.slice(1)).get('b')),
    }));
    await page.click('#diagram .rule[data-rule="2"]');
    await page.click('#diagram .state[data-state="q0"]');
    assert.deepEqual(await marks(), { table: [2], lines: [2], states: ['q0'], tapeState: 'true', link: 'r9.s' + Buffer.from('q0').toString('base64url') });
    // The table and the tape's state turn them off, and the diagram follows.
    await page.click('#rules tbody tr[data-pos="9"]');
    await page.click('#tape .state');
    assert.deepEqual(await marks(), { table: [], lines: [], states: [], tapeState: 'false', link: null });
    await page.click('#rules tbody tr[data-pos="17"]');
    assert.deepEqual((await marks()).lines, [3]);
  });
});

// Accessibility and small screens: a machine just loaded, and one in the middle of its run
// with a breakpoint, the English lines, a finding and the Tests panel with its exercise,
// passing and failing tests shown.
async function showMidRun(page) {
  await openBytes(page, readFile('examples/binary_increment.txt'));
  await page.evaluate(async (tests) => {
    twt.typeTests(tests);
    await twt.until(() => twt.results().length === 8 && twt.results().every((item) => item.result !== 'running'), 'the tests');
  }, readFile('examples/exercises/binary_increment.tests').toString('latin1') + 'B,q0,1 => tape 1,1\nlimit 3\nB,q0,1,1,1 => runs\n');
  await page.evaluate(() => {
    twt.speed('UltraHigh');
    twt.$('english').click();
    twt.$('rules').tBodies[0].rows[3].click();
    const editor = twt.$('source');
    editor.value += ' €';
    editor.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.keyboard.press('End');
  await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
  await page.evaluate(() => twt.jump(1000));
  await page.waitForFunction(() => document.querySelectorAll('#findings li').length > 0, { timeout: DEADLINE_MS });
}
const axeViolations = async (page) => {
  await page.addScriptTag({ path: path.join(here, 'node_modules/axe-core/axe.min.js') });
  return page.evaluate(async () => (await axe.run(document)).violations.map((v) => ({
    id: v.id, help: v.help, nodes: v.nodes.slice(0, 4).map((node) => node.target.join(' ')),
  })));
};

for (const lang of ['en', 'ja']) {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    test(`axe finds no violation at ${viewport.width} x ${viewport.height} in ${lang}, loaded and in the middle of a run`, async () => {
      await withPage(pageUrl, async (page) => {
        assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
        await openBytes(page, readFile('tests/trace/check/duplicate_rule.tm'));
        await page.waitForFunction(() => document.querySelectorAll('#findings li').length > 0, { timeout: DEADLINE_MS });
        assert.deepEqual(await axeViolations(page), [], 'loaded');
        await showMidRun(page);
        assert.deepEqual(await axeViolations(page), [], 'in the middle of a run');
      }, { viewport, browser: lang });
    });
  }
}

// The window's two lines as they are drawn: whether all of each line's text lies in its
// box, and whether its brackets are seen (the page of a line holds at least the "]").
function linesDrawn() {
  return ['line1', 'line2'].map((id) => {
    const line = twt.$(id);
    const box = line.getBoundingClientRect();
    const all = document.createRange();
    all.selectNodeContents(line);
    const text = all.getBoundingClientRect();
    const inside = (r) => r.left >= box.left - 1 && r.right <= box.right + 1 && r.top >= box.top - 1 && r.bottom <= box.bottom + 1 &&
      r.right <= document.documentElement.clientWidth;
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    const brackets = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = 0; at < node.textContent.length; at++) {
        if (node.textContent[at] !== '[' && node.textContent[at] !== ']') continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        brackets.push(range.getBoundingClientRect());
      }
    }
    return { id, whole: inside(text) && line.scrollWidth <= line.clientWidth + 1,
      bracketSeen: brackets.length > 0 && brackets.every(inside) };
  });
}

test('on a phone the page does not scroll sideways, no line is cut off, every control is at least 24 px, and both widths are photographed', async () => {
  const shots = options.screenshots ? path.resolve(options.screenshots) : path.join(scratch, 'screenshots');
  fs.mkdirSync(shots, { recursive: true });
  const whole = [{ id: 'line1', whole: true, bracketSeen: true }, { id: 'line2', whole: true, bracketSeen: true }];
  await withPage(pageUrl, async (page) => {
    await page.evaluate(`window.linesDrawn = ${linesDrawn.toString()}`);
    await openBytes(page, readFile('tests/browser/fixtures/long_texts.txt'));
    await page.evaluate(() => { twt.speed('UltraHigh'); twt.$('english').click(); });
    await page.keyboard.press('End');
    await page.waitForFunction(() => / \/ /.test(twt.$('counter').textContent), { timeout: DEADLINE_MS });
    // Displays whose brackets stand early, in the middle and late in the lines.
    for (const k of [20, 60, 100, 117]) {
      await page.evaluate((k) => twt.jump(k), k);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 360);
      assert.deepEqual(await page.evaluate(() => linesDrawn()), whole, `display ${k}`);
    }
    await showMidRun(page);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 360);
    assert.deepEqual(await page.evaluate(() => linesDrawn()), whole, 'in the middle of a run');
  }, { viewport: { width: 360, height: 740 } });
  await withPage(pageUrl, async (page) => {
    await showMidRun(page);
    const small = await page.evaluate(() => [...document.querySelectorAll('button, input')]
      .filter((element) => element.getClientRects().length > 0)
      .map((element) => ({ what: element.id || element.className || element.value, box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.width < 24 || box.height < 24)
      .map(({ what, box }) => `${what} ${box.width.toFixed(1)} x ${box.height.toFixed(1)}`));
    assert.deepEqual(small, []);
    await page.screenshot({ path: path.join(shots, 'phone-390.png'), fullPage: true });
  }, { viewport: { width: 390, height: 844 } });
  await withPage(pageUrl, async (page) => {
    await showMidRun(page);
    await page.screenshot({ path: path.join(shots, 'desktop-1280.png'), fullPage: true });
  });
  for (const shot of ['phone-390.png', 'desktop-1280.png']) assert.ok(fs.statSync(path.join(shots, shot)).size > 10000);
});

// The page in Japanese and in English. The catalog as the build reads it: each key's
// text in a language, from i18n/<lang>.po, with the arguments the core gives every page
// text and those a test names.
function catalogOf(lang) {
  const texts = new Map();
  let entry = null;
  let field = null;
  const finish = () => { if (entry?.id) texts.set(entry.id, entry.str); };
  // A .po string's escapes (\" \\ \n \t) are JSON's.
  for (const line of fs.readFileSync(path.join(source, 'i18n', lang + '.po'), 'utf8').split('\n')) {
    if (line.startsWith('msgid ')) {
      finish();
      entry = { id: JSON.parse(line.slice(6)), str: '' };
      field = 'id';
    } else if (line.startsWith('msgstr ') || line.startsWith('msgstr[0] ')) {
      // A message with plural forms: its first, which is Japanese's only one.
      entry.str = JSON.parse(line.slice(line.indexOf(' ') + 1));
      field = 'str';
    } else if (line.startsWith('"') && field) {
      entry[field] += JSON.parse(line);
    } else {
      field = null;
    }
  }
  finish();
  return texts;
}
const CATALOGS = { en: catalogOf('en'), ja: catalogOf('ja') };
const PAGE_ARGUMENTS = { limit: '999', end_displays: '10,000,000' };
function said(lang, key, args = {}) {
  assert.ok(CATALOGS[lang].has(key), `${key} in ${lang}.po`);
  return CATALOGS[lang].get(key).replace(/\{(\w+)\}/g, (whole, name) => String(args[name] ?? PAGE_ARGUMENTS[name] ?? whole));
}
// Words the Japanese page writes as they are written elsewhere: the window's (its title
// and buttons), keys', the encodings' and a file format's (SVG), a finding's error or
// warning, and the keywords of a test file that a test's result names; and the texts
// of the machine and the test file's notation, which it quotes in 「」.
const NAMES_AS_WRITTEN = /tapewright|start|stop|step|Ctrl\+Enter|Home|End|Escape|Shift_JIS|CP932|UTF-8|SVG|error|warning|tape|config|state|halts|runs/g;
const JAPANESE = /[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]/;

test('every key the page names is a page message of both catalogs', () => {
  const built = fs.readFileSync(pageFile, 'utf8');
  const keys = new Set([...built.matchAll(/data-(?:text|label)="([^"]*)"/g), ...built.matchAll(/\b(?:say|label)\('([^']*)'/g),
    ...built.matchAll(/\bdataset\.(?:text|label) = '([^']*)'/g)].map((match) => match[1]));
  assert.ok(keys.size > 30, `${keys.size} keys`);
  for (const lang of ['en', 'ja']) {
    assert.deepEqual([...keys].filter((key) => !key.startsWith('page.') || !CATALOGS[lang].has(key)), [], lang);
  }
});

// What the page's own words say: each keyed element's text and accessible name, the
// document's language and the switch, and every text and accessible name in the
// page's language (under no element that names a language of its own).
function pageWords(page) {
  return page.evaluate(() => {
    // File names (translate="no") are written as they are, in either language.
    const own = (element) => element.closest('[lang]') === document.documentElement && !element.closest('[translate=no]');
    const words = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent.closest('script, style, [hidden]') && own(parent) && node.textContent.trim()) words.push(node.textContent.trim());
    }
    for (const element of document.querySelectorAll('[aria-label], [aria-valuetext]')) {
      if (own(element)) words.push(element.getAttribute('aria-label') ?? element.getAttribute('aria-valuetext'));
    }
    return {
      lang: document.documentElement.lang,
      switched: twt.$('ui-lang').value,
      texts: [...document.querySelectorAll('[data-text]')].map((element) => [element.dataset.text, element.textContent]),
      names: [...document.querySelectorAll('[data-label]')].map((element) => [element.dataset.label, element.getAttribute('aria-label')]),
      words,
      title: document.title,
      marked: Object.fromEntries([...document.querySelectorAll('.caption, #start, #stop, #step, #speed, #english-lines, ' +
        '#narration, #machine, #line1, #line2, #source')].map((element) => [element.className === 'caption' ? 'caption' : element.id,
        element.closest('[lang]').lang])),
    };
  });
}

test('in a Japanese browser every word of the page is Japanese but the names the window and the keys carry, in an English one English', async () => {
  for (const lang of ['ja', 'en']) {
    await withPage(pageUrl, async (page) => {
      await showMidRun(page);
      await page.evaluate(async () => {
        twt.$('prev-mstep').click();
        twt.typeTests('# 課題\nB,q0,1 => tape B,1,0\nB,q0,1 => halts\n');
        await twt.until(() => twt.results().length === 2 && twt.$('test-results').getAttribute('aria-busy') === 'false', 'the tests');
      });
      const got = await pageWords(page);
      assert.equal(got.lang, lang);
      assert.equal(got.switched, lang);
      assert.equal(got.title, 'tapewright');
      for (const [key, shown] of [...got.texts, ...got.names]) assert.equal(shown, said(lang, key), `${key} in ${lang}`);
      assert.ok(got.texts.length > 30 && got.names.length >= 4);
      // The window's texts and the English lines are English, the machine's Japanese, in both.
      assert.deepEqual(got.marked, { caption: 'en', start: 'en', stop: 'en', step: 'en', speed: 'en', 'english-lines': 'en',
        narration: 'ja', machine: 'ja', line1: 'ja', line2: 'ja', source: 'ja' });
      const words = got.words.join('\n');
      // The core's texts in the page's language: the counters, the place, the findings.
      const counter = await page.evaluate(() => [twt.$('counter').textContent, twt.$('msteps').textContent]);
      assert.match(counter[0], lang === 'ja' ? /^表示 \d+ \/ \d+$/ : /^display \d+ \/ \d+$/);
      assert.match(counter[1], lang === 'ja' ? /^規則の適用 \d+ \/ \d+$/ : /^rule application \d+ \/ \d+$/);
      if (lang === 'ja') {
        const english = words.replace(/「[^」]*」/g, '').replace(NAMES_AS_WRITTEN, '').match(/[A-Za-z]{2,}.*/g);
        assert.equal(english, null, 'English words in the Japanese page');
        assert.ok(words.includes(said('ja', 'page.editor.rejected').split('{chars}')[1]), 'the rejected characters\' note');
      } else {
        assert.equal(got.words.find((word) => JAPANESE.test(word)), undefined, 'Japanese in the English page');
      }
    }, { browser: lang });
  }
});

test('the language switch is kept across reloads and goes into the link, and a link\'s language wins over the kept one', async () => {
  const bytes = readFile('examples/flip_bits.txt');
  const languageOf = (page) => page.evaluate(() => ({ lang: document.documentElement.lang, load: twt.$('load').textContent,
    counter: twt.$('counter').textContent }));
  const speaking = (lang, display = 0) => ({ lang, load: said(lang, 'page.editor.load'), counter: said(lang, 'player.display', { display }) });
  const until = (page, lang) => page.waitForFunction((lang) => document.documentElement.dataset.ready === 'true' &&
    document.documentElement.lang === lang, { timeout: DEADLINE_MS }, lang);
  const noteOf = (page) => page.evaluate(() => twt.$('note').textContent);
  let link;
  // The window's texts inside the page, which no language changes.
  const windowTexts = (page) => page.evaluate(() => [...twt.texts(), ...['.caption', '#start', '#stop', '#step', '#speed',
    '#narration-en', '#machine-en'].map((selector) => document.querySelector(selector).textContent)]);
  await withPage(pageUrl + linkOf(bytes) + '&d=40', async (page) => {
    const english = await windowTexts(page);
    assert.deepEqual(await languageOf(page), speaking('en', 40));
    await page.select('#ui-lang', 'ja');
    assert.deepEqual(await languageOf(page), speaking('ja', 40));
    assert.deepEqual(await windowTexts(page), english);
    await page.keyboard.press('Home');
    link = await page.evaluate(() => { twt.$('link').click(); return location.href; });
    assert.equal(new URLSearchParams(new URL(link).hash.slice(1)).get('l'), 'ja');
    // The link's note speaks the language it was made in, and follows the switch.
    const notes = (lang) => [said(lang, 'page.link.copied_display', { display: 0 }), said(lang, 'page.link.in_address_bar', { link })];
    await page.waitForFunction((texts) => texts.includes(twt.$('note').textContent), { timeout: DEADLINE_MS }, notes('ja'));
    await page.select('#ui-lang', 'en');
    assert.ok(notes('en').includes(await noteOf(page)), await noteOf(page));
    // A switch rewrites the language of a link in the address bar, so a reload keeps it.
    assert.equal(new URLSearchParams(await page.evaluate(() => location.hash.slice(1))).get('l'), 'en');
    await page.select('#ui-lang', 'ja');
    await page.reload();
    await until(page, 'ja');
    assert.deepEqual(await languageOf(page), speaking('ja'));
    // Kept without a link, too; a link's language wins over the kept one, and is not kept.
    await page.goto(pageUrl);
    await until(page, 'ja');
    await page.goto(pageUrl + linkOf(bytes) + '&l=en');
    await until(page, 'en');
    assert.deepEqual(await languageOf(page), speaking('en'));
    await page.reload();
    await until(page, 'en');
    await page.goto(pageUrl);
    await until(page, 'ja');
  });
  // The link in a fresh English browser, and a Japanese one that is given an English link.
  await withPage(link, async (page) => {
    assert.deepEqual(await languageOf(page), speaking('ja'));
    assert.equal(await page.$eval('#source', (editor) => editor.value), bytes.toString('latin1'));
  });
  await withPage(link.replace('&l=ja', '&l=en'), async (page) => {
    assert.deepEqual(await languageOf(page), speaking('en'));
    await page.goto(pageUrl);
    await until(page, 'ja');
  }, { browser: 'ja' });
});

// The notes and names of the first hour: a link that cannot be read whole, a long file,
// a file saved as UTF-8, an edited text, a text kept from before, the head off the tape
// and a state's breakpoint in the rules, each in the page's language and again in the
// other after the switch.
test('the notes of links, long files, edited and kept texts, the head off the tape and the state breakpoints speak the page\'s language', async () => {
  const skip = latin1('examples/skip_ones.txt');
  const offTheEnd = 'examples/off_the_end.txt';
  const halt = (await traceOf(path.join(source, offTheEnd))).count;
  const longFile = mistakenMachines().find((file) => path.basename(file) === 'long_crlf.tm');
  const shown = (page, selector) => page.$eval(selector, (element) => (element.closest('[hidden]') ? null : element.textContent));
  const inBoth = async (page, check) => {
    for (const lang of ['ja', 'en', 'ja']) {
      await page.select('#ui-lang', lang);
      await check(lang);
    }
  };
  await withPage(pageUrl + linkOf(readFile('examples/skip_ones.txt')) + '&d=abc&b=r1.zz', async (page) => {
    const join = { en: (a, b) => a + ' ' + b, ja: (a, b) => a + b };
    await inBoth(page, async (lang) => assert.equal(await shown(page, '#note'),
      join[lang](said(lang, 'page.link.display_unread', { d: 'abc' }), said(lang, 'page.link.breakpoints_unread', { items: 'zz' }))));
    await uploadAndWait(page, longFile);
    await inBoth(page, async (lang) => {
      const note = await shown(page, '#cut-note');
      assert.ok(note.startsWith(said(lang, 'session.cut.note_rest').split('{size}')[0]), note);
      assert.ok(note.includes(said(lang, 'session.cut.at_limit')), note);
    });
    await uploadAndWait(page, path.join(source, 'tests/trace/check/utf8_file.tm'));
    await page.waitForSelector('#findings .convert');
    await inBoth(page, async (lang) => assert.equal(await shown(page, '#findings .convert'), said(lang, 'page.findings.convert')));
    await setText(page, skip + ',1');
    await inBoth(page, async (lang) => assert.equal(await shown(page, '#edited'), said(lang, 'page.run.edited')));
    // The text typed just now is kept; a link's machine stands in for it.
    await page.goto(pageUrl + '?again' + linkOf(readFile(offTheEnd)) + '&d=' + halt);
    await waitReady(page);
    await inBoth(page, async (lang) => {
      assert.equal(await shown(page, '#kept-text'), said(lang, 'page.kept.link'));
      assert.equal(await shown(page, '#restore-kept'), said(lang, 'page.kept.restore'));
      assert.equal(await shown(page, '#tape .off .sr-only'), said(lang, 'page.tape.past_end'));
      const names = await page.$$eval('#rules .state-bp', (buttons) => buttons.map((b) => [b.dataset.state, b.getAttribute('aria-label')]));
      assert.ok(names.length > 0);
      for (const [state, name] of names) assert.equal(name, said(lang, 'page.rules.state_breakpoint', { state }));
    });
  }, { browser: 'ja' });
});

// Elements of the page's own words, buttons and fields that reach past the width of the
// page, or whose text is wider than their box; the window, the tape and the rules' table
// are left out, as they cut or scroll their own contents, and so are the texts only a
// screen reader reads.
function overflowing(page) {
  return page.evaluate(() => {
    const out = [];
    for (const element of document.querySelectorAll('[data-text], [data-label], button, select, label, input')) {
      if (element.closest('.window, #tape, [hidden], .sr-only') || element.getClientRects().length === 0) continue;
      const box = element.getBoundingClientRect();
      const inTable = element.closest('.table-box') !== null;
      const wide = !inTable && (box.left < -0.5 || box.right > document.documentElement.clientWidth + 0.5);
      const clipped = element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1 && !element.matches('input');
      if (wide || clipped) out.push(`${element.id || element.dataset.text || element.tagName} ${box.left.toFixed(0)}..${box.right.toFixed(0)}`);
    }
    return out;
  });
}

test('at 360 px the page in either language scrolls no sideways and cuts none of its words', async () => {
  for (const lang of ['ja', 'en']) {
    await withPage(pageUrl, async (page) => {
      await openBytes(page, readFile('tests/browser/fixtures/long_texts.txt'));
      assert.deepEqual(await overflowing(page), [], `${lang}, loaded`);
      await showMidRun(page);
      await page.evaluate(() => twt.$('link').click());
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 360, lang);
      assert.deepEqual(await overflowing(page), [], `${lang}, in the middle of a run`);
    }, { viewport: { width: 360, height: 740 }, browser: lang });
  }
});
