// The results page (all-results.html): every match ranked with its title,
// date and address; more as the list is scrolled; filters by site and by
// capture days; a click opens the page in the tab with the words marked; the
// popup's "All results" leads there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, fill, screenshot, typeInto } from './harness.mjs';

let world;
let tab;
let local;  // the same server under the name localhost: a second site

// The day of a time as a date field holds it (YYYY-MM-DD, local time).
function day(offsetDays = 0) {
  const date = new Date();
  date.setDate(date.getDate() + offsetDays);
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

const resultsPage = (query) => `${extensionOrigin}/all-results.html?${new URLSearchParams(query)}`;

// The list as shown: [rank, title, date, address title (the whole address)].
function listed(page) {
  return page.$$eval('#list li', (items) => items.map((item) => [
    item.value, item.querySelector('a').textContent, item.querySelector('.date').textContent,
    item.querySelector('a').title]));
}

const summaryOf = (page) => page.$eval('#summary', (element) => element.textContent);

// A new tab showing the results page for query, once it lists count pages.
async function openResults(query, count) {
  const page = await world.newPage();
  await world.load(page, resultsPage(query));
  await eventually(async () => assert.equal((await listed(page)).length, count));
  return page;
}

before(async () => {
  world = await new World().start();
  const server = world.server;
  local = server.origin.replace('127.0.0.1', 'localhost');
  for (const [name, title, body] of [
    ['/harbour/tides.html', 'Harbour tides', '<p>The harbour tides turn twice a day.</p>'],
    ['/harbour/pilots.html', 'Pilots of the harbour', '<p>A harbour pilot boards at the buoy.</p>'],
    ['/notes/moorings.html', 'Moorings', '<p>Moorings in a harbour cost by the metre.</p>'],
  ]) {
    server.add(name, title, body);
    ({ page: tab } = await world.visit(server.origin + name, tab));
  }
  server.add('/harbour/lights.html', 'Harbour lights', '<p>The harbour lights at night.</p>');
  ({ page: tab } = await world.visit(local + '/harbour/lights.html', tab));
  // Sixty saved pages of one word, imported by the command line.
  const saved = path.join(world.root, 'saved');
  fs.mkdirSync(saved);
  for (let n = 10; n < 70; n += 1) {
    fs.writeFileSync(path.join(saved, `quill-${n}.html`),
                     `<html><head><title>Quill ${n}</title></head><body><p>quill ink ${n}</p></body></html>`);
  }
  const imported = world.cli('import', saved);
  assert.equal(imported.status, 0, imported.err);
});

after(async () => { await world.stop(); });

test('every match is listed ranked, with title, date and address, in the host\'s order',
  async () => {
    const page = await openResults({ q: 'harbour' }, 4);
    assert.equal(await summaryOf(page), '4 pages hold these words');
    const shown = await listed(page);
    assert.deepEqual(shown.map((item) => item[3]), world.ranked('harbour').map((line) => line[3]));
    assert.deepEqual(shown.map((item) => item[0]), [1, 2, 3, 4]);
    assert.ok(shown.some((item) => item[1] === 'Harbour tides'));
    for (const item of shown) assert.match(item[2], /\d{4}/);
    await screenshot(page, 'results-page.png');
    await page.close();
  }, { timeout: 60000 });

test('more results come as the end of the list scrolls into view, each once', async () => {
  const page = await openResults({ q: 'quill' }, 50);
  assert.equal(await summaryOf(page), '60 pages hold these words');
  await page.evaluate(() => document.getElementById('more').scrollIntoView());
  await eventually(async () => assert.equal((await listed(page)).length, 60));
  const shown = await listed(page);
  assert.deepEqual(shown.map((item) => item[0]), Array.from({ length: 60 }, (_, i) => i + 1));
  assert.deepEqual(shown.map((item) => item[3]),
                   world.ranked('quill', '--limit', '100').map((line) => line[3]));
  assert.equal(await page.$eval('#more', (button) => button.hidden), true);
  await page.close();
}, { timeout: 60000 });

test('the site and the capture days filter the list', async () => {
  const page = await openResults({ q: 'harbour' }, 4);
  const setDate = (selector, value) => page.$eval(selector, (field, text) => {
    field.value = text;
    field.dispatchEvent(new Event('change'));
  }, value);
  const lights = `${local}/harbour/lights.html`;
  const ofOrigin = ['/harbour/tides.html', '/harbour/pilots.html', '/notes/moorings.html']
    .map((name) => world.server.origin + name);
  for (const [site, since, until, expected] of [
    ['localhost', '', '', [lights]],
    [`${local}/any/path`, '', '', [lights]],   // an address typed as the site
    ['', day(1), '', []],
    ['', '', day(-1), []],
    ['', day(), day(), [...ofOrigin, lights]],  // today, both days included
    ['127.0.0.1', day(-3), day(), ofOrigin],
  ]) {
    await fill(page, '#site', site);
    await setDate('#since', since);
    await setDate('#until', until);
    const what = `site ${site}, from ${since} to ${until}`;
    await eventually(async () => {
      const shown = (await listed(page)).map((item) => item[3]);
      assert.deepEqual(shown.sort(), [...expected].sort(), what);
      const count = expected.length;
      assert.equal(await summaryOf(page), count === 0 ? 'No page holds all of these words'
        : `${count} ${count === 1 ? 'page holds' : 'pages hold'} these words`, what);
    });
  }
  // The filters are kept in the address: a reload shows the same list.
  await world.reload(page);
  assert.equal(await page.$eval('#site', (field) => field.value), '127.0.0.1');
  await eventually(async () => assert.equal((await listed(page)).length, 3));
  await page.close();
}, { timeout: 60000 });

test('a click opens the page in the tab with the words marked', async () => {
  const page = await openResults({ q: 'harbour pilot' }, 1);
  await page.click('#list a');
  const address = world.server.origin + '/harbour/pilots.html';
  await eventually(async () => assert.equal(await world.urlOf(page), address), 30000);
  await eventually(async () => assert.deepEqual(
    await page.$$eval('mark[data-pathmere]', (marks) => marks.map((mark) => mark.textContent)),
    ['harbour', 'pilot']));
}, { timeout: 60000 });

test('the popup\'s "All results" opens the results page for its words', async () => {
  await world.load(tab, world.server.origin + '/harbour/tides.html');
  const popup = await world.openActionPopup(tab);
  await typeInto(popup, 'harbour');
  await eventually(async () => assert.equal(
    await popup.evaluate('document.getElementById("all-results").hidden'), false));
  const address = resultsPage({ q: 'harbour' });
  const results = await world.openedPage(address, () => popup.click('#all-results'));
  await eventually(async () => assert.equal((await listed(results)).length, 4));
}, { timeout: 60000 });
