// Pathmere in a real browser, measured: Debian's Chromium (headless) with the
// installed extension and pathmere-host, pages served on 127.0.0.1.
//
//   load → disk   from a page's load event (the navigation timing's
//                 loadEventStart) to the moment its words are written (the
//                 host answers a flush of the page's window after taking the
//                 page), over PAGES pages: median and 95th percentile
//   click → nav   from the click on "Next Page with these words" in the
//                 toolbar page to the start of the tab's navigation to the
//                 page found (the new document's time origin): median, p95
//   host memory   pathmere-host's resident set (VmRSS) after TOTAL pages
//
// Usage: node bench/browser_bench.mjs [PAGES [TOTAL]]   (default 100 1000)
// Needs a built tree (PATHMERE_BUILD_DIR, default build/) and node_modules.
import fs from 'node:fs';
import path from 'node:path';
import { World, eventually, fill } from '../tests/extension/harness.mjs';

const pages = Number(process.argv[2] || 100);
const total = Math.max(pages, Number(process.argv[3] || 1000));
const clicks = 50;

const words = ['amber', 'basalt', 'cedar', 'delta', 'ember', 'fjord', 'garnet', 'harbor', 'indigo',
               'juniper', 'kelp', 'lagoon', 'meadow', 'nectar', 'orchid', 'prairie', 'quartz',
               'ravine', 'sierra', 'tundra'];

// A page of about 2,000 words, as an ordinary article.
function body(n) {
  const parts = [];
  for (let i = 0; i < 2000; i += 1) parts.push(words[(n * 7 + i * 13) % words.length] + (i % 50));
  return `<article><h1>Page ${n}</h1><p>${parts.join(' ')}</p><p>marker${n} everypage</p></article>`;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function hostRss(world) {
  const program = path.join(world.lib, 'pathmere-host');
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== program) continue;
      const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n')
        .find((l) => l.startsWith('VmRSS:'));
      return Number(line.split(/\s+/)[1]);  // KiB
    } catch (_) { /* gone meanwhile */ }
  }
  return NaN;
}

const world = await new World().start();
try {
  let tab;
  const loadToDisk = [];
  for (let n = 0; n < total; n += 1) {
    const address = world.server.add(`/p/${n}`, `Page ${n}`, body(n));
    const visited = await world.visit(address, tab);
    tab = visited.page;
    if (n < pages) loadToDisk.push(visited.times.onDiskAt - visited.times.loadedAt);
  }
  const rssKiB = hostRss(world);

  const windowId = await world.windowOf(tab);
  const toolbar = await world.openToolbar(windowId);
  await fill(toolbar, '#search', 'everypage');
  const clickToNav = [];
  for (let i = 0; i < clicks; i += 1) {
    const before = await world.urlOf(tab);
    const clickedAt = await toolbar.evaluate(() => {
      const at = performance.timeOrigin + performance.now();
      document.getElementById('next').click();
      return at;
    });
    await eventually(async () => {
      const [url, state] = await tab.evaluate(() => [location.href, document.readyState]);
      if (url === before || state !== 'complete') throw new Error('not there yet');
    }, 60000);
    const startedAt = await tab.evaluate(() => performance.timeOrigin);
    clickToNav.push(startedAt - clickedAt);
  }

  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(`load event -> words on disk over ${pages} pages: median ${ms(percentile(loadToDisk, 50))}, ` +
              `p95 ${ms(percentile(loadToDisk, 95))}`);
  console.log(`toolbar click -> tab navigation over ${clicks} clicks: median ${ms(percentile(clickToNav, 50))}, ` +
              `p95 ${ms(percentile(clickToNav, 95))}`);
  console.log(`pathmere-host resident memory after ${total} pages: ${(rssKiB / 1024).toFixed(1)} MiB`);
} finally {
  await world.stop();
}
