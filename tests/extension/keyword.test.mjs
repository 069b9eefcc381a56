// The address-bar keyword "pm": the best pages for the typed words as
// suggestions (title and address, written as each browser reads a
// suggestion), Return opens the best page or the chosen suggestion, in the
// tab or a new one, and the results page says when no page holds the words.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, isFirefox } from './harness.mjs';

let world;
let tab;
let windowId;
let ranked;  // the addresses holding "kestrel", the best first
let parked;

before(async () => {
  world = await new World().start();
  const server = world.server;
  for (const [name, title, body] of [
    ['/k/tips.html', 'Tips &amp; &lt;Tricks&gt; for kestrel watchers', '<p>kestrel tips</p>'],
    ['/k/nests.html', 'Nesting', '<p>a kestrel nests in the tower</p>'],
  ]) ({ page: tab } = await world.visit(server.add(name, title, body), tab));
  parked = server.add('/parked.html', 'Parked', '<p>nothing</p>');
  await world.visit(parked, tab);
  windowId = await world.windowOf(tab);
  ranked = world.ranked('kestrel').map((line) => line[3]);
  assert.equal(ranked.length, 2);
});

after(async () => { await world.stop(); });

test('typed words give the best pages as suggestions, titles and addresses escaped as the browser needs',
  async () => {
    const suggestions = await world.inBackground('keywordSuggestions', 'kestrel');
    assert.deepEqual(suggestions.map((suggestion) => suggestion.content), ranked);
    const tips = suggestions.find((suggestion) => suggestion.content.endsWith('/k/tips.html'));
    const address = tips.content.replace('http://', '');
    assert.equal(tips.description, isFirefox
      ? `Tips & <Tricks> for kestrel watchers \u2014 ${address}`
      : `Tips &amp; &lt;Tricks&gt; for kestrel watchers <dim>\u2014</dim> <url>${address}</url>`);
    assert.deepEqual(await world.inBackground('keywordSuggestions', 'kestrel walrus'), []);
  });

test('Return opens the best page in the tab, with the words marked', async () => {
  await world.load(tab, parked);
  assert.equal(await world.inBackground('runKeywordSearch', 'kestrel', windowId), ranked[0]);
  await world.loaded(tab, ranked[0], 30000);
  await eventually(async () => assert.ok(
    (await tab.$$eval('mark[data-pathmere]', (marks) => marks.map((mark) => mark.textContent)))
      .includes('kestrel')));
});

test('Return on a chosen suggestion opens that page', async () => {
  await world.load(tab, parked);
  await world.inBackground('keywordSuggestions', 'kestrel');
  await world.inBackground('runKeywordSearch', ranked[1], windowId);
  await world.loaded(tab, ranked[1], 30000);
});

test('Alt+Return opens the best page in a new tab, and the tab stays', async () => {
  await world.load(tab, parked);
  const opened = await world.openedPage(ranked[0], () =>
    world.inBackground('runKeywordSearch', 'kestrel', windowId, 'newForegroundTab'));
  assert.equal(await world.urlOf(tab), parked);
  // The window's active tab is the tab again for the tests after this one.
  await opened.close();
  await tab.bringToFront();
});

test('words no page holds open the results page, which says so', async () => {
  await world.load(tab, parked);
  const listed = `${extensionOrigin}/all-results.html?${new URLSearchParams({ q: 'kestrel walrus' })}`;
  await world.inBackground('runKeywordSearch', 'kestrel walrus', windowId);
  await world.loaded(tab, listed, 30000);
  await eventually(async () => assert.equal(
    await tab.evaluate(() => document.getElementById('summary').textContent),
    'No page holds all of these words'));
});
