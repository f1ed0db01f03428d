// Figures of the browser page's state diagram in headless Chromium; not a test.
//   node bench/diagram_bench.mjs [--page build-web/tapewright.html] [--opens 9]
//        [--machine FILE]...
// (also run by scripts/bench.sh --diagram). Prints the page's size, the time to open it
// until its first display, and for each machine (by default the two 999-byte fixtures,
// tests/browser/fixtures/large_machine.txt and dense_machine.txt) the time from its load
// to its diagram drawn: the load's whole handler, and the diagram's part of it (the
// page's performance measure "tapewright diagram"), on the first load in a fresh page
// once it is idle (the page has laid out only the small graph it warms the layout
// with), and on the next loads of the same page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { BUILT_PAGE, launchBrowser, openPage, openTimes, source } from './page_open.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: BUILT_PAGE },
    opens: { type: 'string', default: '9' },
    machine: { type: 'string', multiple: true,
      default: ['tests/browser/fixtures/large_machine.txt', 'tests/browser/fixtures/dense_machine.txt'] },
  },
});
const pageFile = path.resolve(options.page);
if (!fs.existsSync(pageFile)) throw new Error(`${pageFile} is not built: run bash scripts/web.sh`);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapewright-diagram-bench-'));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = (values) => `median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms`;

const browser = await launchBrowser(scratch);
const open = () => openPage(browser, pathToFileURL(pageFile).href);
// Types the machine into the editor and presses load: the handler draws the diagram
// before it returns.
const loadOnce = (page, text) => page.evaluate((text) => {
  const editor = document.getElementById('source');
  editor.value = text;
  editor.dispatchEvent(new Event('input', { bubbles: true }));
  performance.clearMeasures('tapewright diagram');
  const began = performance.now();
  document.getElementById('load').click();
  const load = performance.now() - began;
  const diagram = performance.getEntriesByName('tapewright diagram')[0].duration;
  const svg = document.querySelector('#diagram svg');
  return { load, diagram, states: svg.querySelectorAll('[data-state]').length,
    rules: svg.querySelectorAll('[data-rule]').length, width: svg.width.baseVal.value, height: svg.height.baseVal.value };
}, text);

try {
  const opens = await openTimes(browser, pathToFileURL(pageFile).href, Number(options.opens));
  console.log(`page: ${fs.statSync(pageFile).size.toLocaleString('en')} bytes; opened to its first display: ${figures(opens)} ` +
    `(${opens.length} opens)`);
  for (const machine of options.machine) {
    const bytes = fs.readFileSync(path.resolve(source, machine));
    const text = bytes.toString('latin1');
    const first = { load: [], diagram: [] };
    const again = { load: [], diagram: [] };
    let shape;
    for (let i = 0; i < Number(options.opens); i++) {
      const page = await open();
      await page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => setTimeout(resolve, 50))));
      const cold = await loadOnce(page, text);
      first.load.push(cold.load);
      first.diagram.push(cold.diagram);
      for (let k = 0; k < 4; k++) {
        const warm = await loadOnce(page, text);
        again.load.push(warm.load);
        again.diagram.push(warm.diagram);
      }
      shape = cold;
      await page.close();
    }
    console.log(`${machine} (${bytes.length} bytes, ${shape.states} states, ${shape.rules} rules, drawn ` +
      `${Math.round(shape.width)} x ${Math.round(shape.height)} px):`);
    console.log(`  first load in a page: load to diagram ${figures(first.load)}; the diagram ${figures(first.diagram)}`);
    console.log(`  loads after it:       load to diagram ${figures(again.load)}; the diagram ${figures(again.diagram)}`);
  }
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
