// The ranked list in the browser: the popup's list of best matches under the
// search box (as you type, arrow keys and Return open the right page), one
// entry for a page reached at three #fragments, and a page found by a part
// of a word joined by "_".
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, popupScreenshot, typeInto } from './harness.mjs';

let world;
let tab;
let guide;
let settings;

const ranked = (...words) => world.ranked(...words);

before(async () => {
  world = await new World().start();
  settings = world.server.add('/pg/runtime-config-autovacuum.html', 'Automatic Vacuuming',
                              '<p>autovacuum_naptime sets the delay between runs</p>');
  ({ page: tab } = await world.visit(settings));
  await world.visit(world.server.add('/pg/maintenance.html', 'Routine Maintenance',
                                     '<p>the autovacuum daemon and its naptime</p>'), tab);
  await world.visit(world.server.add('/pg/other.html', 'Other notes',
                                     '<p>the naptime of cats</p>'), tab);
  guide = world.server.add('/guide.html', 'Field Guide',
                           '<h1 id="one">one</h1><h2 id="two">two</h2><h2 id="three">heron</h2>');
});

after(async () => { await world.stop(); });

test('a page reached at three fragments is one entry, under its address without them',
     async () => {
  for (const fragment of ['#one', '#two', '#three']) {
    const page = await world.newPage();
    await page.goto(guide + fragment);
  }
  await eventually(() => assert.deepEqual(ranked('heron').map((line) => line[3]), [guide]));
  assert.deepEqual(world.storedPagesWith('heron'), [guide]);
  assert.equal(ranked('heron')[0][2], 'Field Guide');
}, { timeout: 60000 });

test('a word joined by "_" is found by its part, and by the whole word', () => {
  assert.equal(ranked('autovacuum_naptime').length, 1);
  const lines = ranked('naptime');
  assert.equal(lines.length, 3);
  assert.ok(lines.some((line) => line[3] === settings));
});

test('the popup lists the best matches as you type; arrows and Return open one', async () => {
  await world.load(tab, guide);
  const popup = await world.openActionPopup(tab);
  await typeInto(popup, 'autovacuum');
  const items = () => popup.evaluate(`[...document.querySelectorAll('#results li')].map((li) =>
    [li.querySelector('.title').textContent, li.querySelector('.address').textContent,
     li.querySelector('.date').textContent])`);
  await eventually(async () => assert.equal((await items()).length, 2));
  const [first, second] = await items();
  assert.equal(first[0], 'Automatic Vacuuming');
  assert.equal(first[1], settings.replace('http://', ''));
  assert.match(first[2], /\d{4}/);
  assert.equal(second[0], 'Routine Maintenance');
  await popupScreenshot(popup, 'popup-list.png');
  // Down twice, up once: the first match; Return opens it in the tab.
  await popup.press('ArrowDown', 40);
  await popup.press('ArrowDown', 40);
  await popup.press('ArrowUp', 38);
  assert.equal(await popup.evaluate(
    'document.querySelector("#results li[aria-selected=true] .title").textContent'),
  'Automatic Vacuuming');
  await popup.press('Enter', 13);
  await eventually(async () => assert.equal(await world.urlOf(tab), settings));
}, { timeout: 60000 });
