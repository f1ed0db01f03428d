// What the browser page's benchmarks share: Debian's Chromium (or $TAPEWRIGHT_CHROMIUM)
// launched headless through the browser tests' puppeteer-core (npm ci --prefix
// tests/browser), and a page opened at 1280 x 800 that notes, as window.readyAt, when
// the core said it is up, counted from the navigation's start.
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

// The repository, and the page that scripts/web.sh builds in it.
export const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const BUILT_PAGE = path.join(source, 'build-web/tapewright.html');
const puppeteer = createRequire(path.join(source, 'tests/browser/package.json'))('puppeteer-core');

// The browser, its profile in scratch, with args added to the usual ones.
export function launchBrowser(scratch, args = [], protocolTimeout = 180000) {
  const all = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--user-data-dir=' + path.join(scratch, 'profile'), ...args];
  if (process.getuid?.() === 0) all.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.TAPEWRIGHT_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: all, protocolTimeout });
}

function noteReady() {
  new MutationObserver((_, observer) => {
    if (document.documentElement.dataset.ready === 'true') {
      window.readyAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(noteReady);
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60000 });
  return page;
}

// How long count fresh pages took from their navigation to the core's first display.
export async function openTimes(browser, url, count) {
  const times = [];
  for (let i = 0; i < count; i++) {
    const page = await openPage(browser, url);
    times.push(await page.evaluate(() => window.readyAt));
    await page.close();
  }
  return times;
}
