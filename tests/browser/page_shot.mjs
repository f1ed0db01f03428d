// Takes the README's pictures of the browser page: examples/binary_increment.txt at
// display 1000 of its run, with the English lines, a breakpoint on a rule and a finding
// of the check underlined in the editor, at a desktop width and at a phone's.
//   node tests/browser/page_shot.mjs --page build-web/tapewright.html --out DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: { page: { type: 'string' }, out: { type: 'string', default: 'docs' } },
});
const source = path.resolve(here, '../..');
const pagePath = path.resolve(options.page || path.join(source, 'build-web/tapewright.html'));
const machine = fs.readFileSync(path.join(source, 'examples/binary_increment.txt'));
const link = pathToFileURL(pagePath).href + '#m=' + machine.toString('base64url') + '&d=1000&b=r9';
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-shot-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium', args });
try {
  for (const [name, viewport] of [['browser.png', { width: 1280, height: 800 }], ['browser-phone.png', { width: 390, height: 844 }]]) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(link);
    await page.waitForSelector('html[data-ready=true]');
    await page.click('#english');
    // A trailing space in the editor, not loaded: the check names it as one types.
    await page.focus('#source');
    await page.keyboard.press('End');
    await page.keyboard.type(' ');
    await page.waitForFunction(() => document.querySelectorAll('#findings li').length > 0);
    await page.click('#timeline');
    await page.evaluate(() => { const t = document.getElementById('timeline'); t.value = '1000'; t.dispatchEvent(new Event('input')); });
    await page.screenshot({ path: path.join(options.out, name), fullPage: true });
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
