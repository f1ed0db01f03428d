// The browser page of an unzipped release, opened from disk in headless Chromium: it
// comes up, shows the release's version, loads an example given by a link (#m=), shows
// the load's text, and runs it to the halt, with no error and no request beyond its file.
//   node tests/release/release_page.mjs --page DIR/tapewright.html --example FILE
//        --version VERSION [--source REPO]
// FILE is a machine in ASCII, so that its bytes are the editor's text.
// puppeteer-core comes from tests/browser's npm packages (npm ci --prefix tests/browser);
// Chromium: $TAPEWRIGHT_CHROMIUM or /usr/bin/chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    example: { type: 'string' },
    version: { type: 'string' },
    source: { type: 'string', default: path.resolve(here, '../..') },
  },
});
for (const name of ['page', 'example', 'version']) assert.ok(options[name], `--${name} is needed`);
const packages = path.join(path.resolve(options.source), 'tests/browser/package.json');
assert.ok(fs.existsSync(path.join(path.dirname(packages), 'node_modules/puppeteer-core')),
  'tests/browser needs its npm packages: run npm ci --prefix tests/browser');
const puppeteer = createRequire(packages)('puppeteer-core');

const LOADED = 'チューリングテープを読み込みました';
const HALT = 'これ以上定義されていません、終わりのようです';
const DEADLINE_MS = 60000;

const bytes = fs.readFileSync(options.example);
const link = pathToFileURL(path.resolve(options.page)).href + '#m=' + bytes.toString('base64url');
const chromium = process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium';
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-release-page-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
if (process.getuid?.() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
  const page = await browser.newPage();
  const problems = [];
  const requests = [];
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push('console: ' + message.text()); });
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(link);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: DEADLINE_MS });
  const text = (id) => page.$eval('#' + id, (element) => element.textContent);
  assert.equal(await text('version'), options.version, 'the page names the release\'s version');
  assert.equal(await text('narration'), LOADED, 'the example from the link is loaded');
  assert.equal(await page.$eval('#source', (element) => element.value), bytes.toString('latin1'),
    'the editor holds the example\'s text');
  // End runs the machine on to its halt.
  await page.keyboard.press('End');
  await page.waitForFunction((halt) => document.getElementById('narration').textContent === halt,
    { timeout: DEADLINE_MS }, HALT);
  assert.deepEqual(problems, [], 'the page reported no error');
  const foreign = requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:'));
  assert.deepEqual(foreign, [], 'the page reached nothing beyond its own file');
  console.log(`the page ${options.page} (version ${options.version}) loaded ${path.basename(options.example)} from a link and ran it to the halt`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
