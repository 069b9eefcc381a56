// The toolbar in a real browser: the popup's edit box and buttons drive the
// window's toolbar in pathmere-host, which navigates the window's active tab.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, fill, valueOf } from './harness.mjs';

let world;
let addresses;  // the pages holding "apple", in store order
let tab;        // the browsed tab
let windowId;

before(async () => {
  world = await new World().start();
  const server = world.server;
  const pages = [
    server.add('/fruit/1', 'First', '<p>apple pie and pear</p>'),
    server.add('/fruit/2', 'Second', '<p>apple tart</p>'),
    server.add('/fruit/3', 'Third', '<p>only pear here</p>'),
    server.add('/fruit/4', 'Fourth', '<p>green apple juice</p>'),
  ];
  for (const address of pages) ({ page: tab } = await world.visit(address, tab));
  windowId = await world.windowOf(tab);
  addresses = world.storedPagesWith('apple');
  assert.equal(addresses.length, 3);
});

after(async () => { await world.stop(); });

// Puts the tab on a page without words, so that no search skips a match as
// the page already shown.
async function park() {
  await world.visit(world.server.add('/parked', 'Parked', '<p>-</p>'), tab);
}

async function tabGoesTo(address) {
  await world.loaded(tab, address);
}

test('"Next Page with these words" walks the matching pages in store order and goes round',
  async () => {
    await park();
    const toolbar = await world.openToolbar(windowId);
    await fill(toolbar, '#search', 'apple');
    for (const expected of [...addresses, addresses[0]]) {
      await toolbar.click('#next');
      await tabGoesTo(expected);
    }
    await toolbar.close();
  });

test('the search text and position live in the host: a reopened toolbar goes on', async () => {
  await park();
  let toolbar = await world.openToolbar(windowId);
  await fill(toolbar, '#search', 'pear');
  await toolbar.click('#next');
  const pearPages = world.storedPagesWith('pear');
  await tabGoesTo(pearPages[0]);
  await toolbar.close();
  toolbar = await world.openToolbar(windowId);
  await eventually(async () => assert.equal(await valueOf(toolbar, '#search'), 'pear'));
  await toolbar.click('#next');
  await tabGoesTo(pearPages[1]);
  await toolbar.close();
});

test('Return in the edit box runs the search, and the found page shows the words marked',
  async () => {
    await park();
    const toolbar = await world.openToolbar(windowId);
    await fill(toolbar, '#search', 'juice');
    await toolbar.focus('#search');
    await toolbar.keyboard.press('Enter');
    await tabGoesTo(world.server.origin + '/fruit/4');
    await eventually(async () => assert.deepEqual(
      await tab.$$eval('mark[data-pathmere]', (marks) => marks.map((m) => m.textContent)),
      ['juice']));
    await toolbar.close();
  });

test('"Forget Page and goto Next Page with these words" forgets the page and moves on',
  async () => {
    await world.visit(world.server.add('/tea/1', 'Tea one', '<p>green tea leaves</p>'), tab);
    await world.visit(world.server.add('/tea/2', 'Tea two', '<p>black tea leaves</p>'), tab);
    const teaPages = world.storedPagesWith('tea');
    assert.equal(teaPages.length, 2);
    await park();
    const toolbar = await world.openToolbar(windowId);
    await fill(toolbar, '#search', 'tea');
    await toolbar.click('#next');
    await tabGoesTo(teaPages[0]);
    await toolbar.click('#forget');
    await tabGoesTo(teaPages[1]);
    await eventually(() => assert.deepEqual(world.storedPagesWith('tea'), [teaPages[1]]));
    await toolbar.close();
  });

test('typing completes from remembered terms with the tail selected; Backspace does not complete',
  async () => {
    await park();
    const toolbar = await world.openToolbar(windowId);
    await fill(toolbar, '#search', 'apple pie');
    await toolbar.click('#next');  // remembers "apple pie"
    await tabGoesTo(world.server.origin + '/fruit/1');
    await fill(toolbar, '#search', '');
    await toolbar.focus('#search');
    const box = async () => toolbar.$eval('#search', (input) =>
      [input.value, input.selectionStart, input.selectionEnd]);
    await toolbar.keyboard.type('apple p', { delay: 30 });
    await eventually(async () => assert.deepEqual(await box(), ['apple pie', 7, 9]));
    await toolbar.keyboard.press('Backspace');
    await eventually(async () => assert.deepEqual(await box(), ['apple p', 7, 7]));
    // Typing again completes again.
    await toolbar.keyboard.type('i', { delay: 30 });
    await eventually(async () => assert.deepEqual(await box(), ['apple pie', 8, 9]));
    await toolbar.close();
  });

test('two windows keep two toolbars with their own search state', async () => {
  const other = await world.openWindow(world.server.origin + '/fruit/3');
  const otherWindow = await world.windowOf(other);
  assert.notEqual(otherWindow, windowId);
  const first = await world.openToolbar(windowId);
  await fill(first, '#search', 'apple');
  const second = await world.openToolbar(otherWindow);
  await fill(second, '#search', 'pear');
  await eventually(async () => {
    const reopened = await world.openToolbar(windowId);
    const text = await valueOf(reopened, '#search');
    await reopened.close();
    assert.equal(text, 'apple');
  });
  await second.click('#next');
  await eventually(async () => assert.ok(world.storedPagesWith('pear').includes(await world.urlOf(other))));
  assert.equal(await valueOf(second, '#search'), 'pear');
  await first.close();
  await second.close();
});

test('the address-bar keyword opens the best page with the words in the window\'s tab', async () => {
  await park();
  await world.inBackground('runKeywordSearch', 'tart', windowId);
  await tabGoesTo(world.server.origin + '/fruit/2');
});
