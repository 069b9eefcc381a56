// The status page kiv.htm, opened from the toolbar's third button through the
// extension's origin: what Pathmere keeps, its settings, remembered terms,
// clearing and the dictionaries' report under Details, all from pathmere-host.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionId, screenshot } from './harness.mjs';

let world;
let tab;
let windowId;
const statusAddress = `chrome-extension://${extensionId}/kiv.htm`;

before(async () => {
  world = await new World().start();
  for (const [name, words] of [['1', 'heron marsh'], ['2', 'heron river'], ['3', 'egret']])
    ({ page: tab } = await world.visit(world.server.add(`/bird/${name}`, `Bird ${name}`,
                                                          `<p>${words}</p>`), tab));
  windowId = await world.windowOf(tab);
  // Two remembered search terms, searched from the command line only.
  for (const words of ['heron', 'egret'])
    assert.equal(world.cli('next', words).status, 0);
  assert.equal(world.cli('settings', 'set', '--cache-days', '180').status, 0);
});

after(async () => { await world.stop(); });

// Sets StatusReport in the user's settings key, as a person who wants the
// report's parts would.
function setStatusReport(bits) {
  const hive = path.join(world.env.XDG_CONFIG_HOME, 'pathmere/HKEY_CURRENT_USER.reg');
  const key = '[Software\\Veltrane\\Pathmere\\Settings]\n';
  const text = fs.readFileSync(hive, 'utf8').replace(/StatusReport=dword:\d+\n/, '');
  assert.ok(text.includes(key));
  fs.writeFileSync(hive, text.replace(key, `${key}StatusReport=dword:${bits}\n`));
}

async function openStatusPage() {
  const toolbar = await world.openToolbar(windowId);
  await toolbar.click('#status');
  await eventually(() => assert.equal(tab.url(), statusAddress));
  await toolbar.close();
  await tab.waitForSelector('body[data-ready="true"]');
}

const terms = () => tab.$$eval('#term-list .term', (items) => items.map((i) => i.textContent));

test('the third button opens the status page with what a user needs to know', async () => {
  await openStatusPage();
  assert.equal(await tab.textContent('#version'), '1.00');
  assert.equal(await tab.textContent('#pages'), '3');
  assert.match(await tab.textContent('#storage'), /^[\d.]+ (bytes|KB|MB) \([\d.]+ (bytes|KB) a page\)$/);
  const folder = await tab.textContent('#folder');
  assert.ok(folder.startsWith(world.lib) && fs.statSync(folder).isDirectory(), folder);
  const year = String(new Date().getFullYear());
  assert.ok((await tab.textContent('#oldest')).includes(year));
  assert.ok((await tab.textContent('#newest')).includes(year));
  // The searches ran in command-line processes that have ended.
  assert.match(await tab.textContent('#timing'), /seconds/);
  assert.deepEqual((await terms()).sort(), ['egret', 'heron']);
  assert.equal(await tab.inputValue('#days'), '180');
  // With the default settings the report is empty, and Details is not shown.
  assert.equal(await tab.isVisible('#details'), false);
});

test('Details holds the dictionaries\' report, its check columns in cells of their own',
  async () => {
    setStatusReport(19);
    await openStatusPage();
    assert.equal(await tab.isVisible('#details'), true);
    assert.equal(await tab.isVisible('#report table'), false, 'closed until asked for');
    await tab.click('#details summary');
    const table = await tab.$eval('#report table', (element) => [...element.rows].map(
      (row) => [...row.cells].map((cell) => cell.textContent)));
    const column = table[0].indexOf('Page-name file');
    assert.ok(column > 0, table[0].join('|'));
    assert.equal(table[0][column + 1], 'Pages without name');
    for (const row of table.slice(1)) {
      assert.equal(row.length, table[0].length);
      assert.match(row[column], /^\/\d+_u\d+\.ini$/);
      assert.match(row[column + 1], /^\d+$/);
    }
    // Rebuilt from allowed elements only.
    assert.equal(await tab.$$eval('#report [style], #report [onclick], #report script',
                                  (found) => found.length), 0);
    setStatusReport(1);  // the default
  });

test('a term is deleted with its button', async () => {
  await openStatusPage();
  await tab.click('#term-list li:has-text("egret") button');
  await eventually(async () => assert.deepEqual(await terms(), ['heron']));
  const listed = world.cli('terms').out.split('\n').filter(Boolean);
  assert.ok(!listed.some((line) => line.includes('egret')), listed.join('|'));
});

test('a setting says it is saved, with the value in force', async () => {
  await openStatusPage();
  assert.equal(await tab.textContent('#days-saved'), '');
  await tab.fill('#days', '30');
  await tab.click('#days-form button');
  await eventually(async () => assert.equal(await tab.textContent('#days-saved'),
                                            'Saved: pages are kept for 30 days.'));
  await tab.reload();
  await tab.waitForSelector('body[data-ready="true"]');
  assert.equal(await tab.inputValue('#days'), '30');
});

test('a remembered term holding markup shows as text', async () => {
  await openStatusPage();
  await world.inWorker(({ window }) => runKeywordSearch('<img src=x onerror=alert(1)>', window),
                       { window: windowId });
  await tab.goto(statusAddress);
  await tab.waitForSelector('body[data-ready="true"]');
  assert.equal(await tab.$$eval('img', (images) => images.length), 0);
  assert.ok((await terms()).includes('<img src=x onerror=alert(1)>'));
});

test('lowering the number of remembered terms trims the list at once', async () => {
  assert.equal(world.cli('next', 'marsh').status, 0);
  // Terms used in the current second are never trimmed.
  await new Promise((resolve) => setTimeout(resolve, 1100));
  await openStatusPage();
  assert.ok((await terms()).length >= 3);
  await tab.fill('#terms', '1');
  await tab.click('#terms-form button');
  await eventually(async () => assert.equal(await tab.textContent('#terms-saved'),
                                            'Saved: up to 1 search term is remembered.'));
  assert.deepEqual(await terms(), ['marsh'], 'the newest term stays');
  const listed = world.cli('terms').out.split('\n').filter(Boolean);
  assert.equal(listed.length, 1, listed.join('|'));
  // The page at the popup's width, for the README.
  await tab.setViewportSize({ width: 400, height: 700 });
  await screenshot(tab, 'status-page.png', { fullPage: true });
  await tab.setViewportSize({ width: 1000, height: 700 });
});

test('clearing the page cache asks first, and does nothing when refused', async () => {
  await openStatusPage();
  tab.once('dialog', (dialog) => dialog.dismiss());
  await tab.click('#clear');
  await tab.waitForTimeout(300);
  assert.equal(await tab.textContent('#pages'), '3');
  tab.once('dialog', (dialog) => dialog.accept());
  await tab.click('#clear');
  await eventually(async () => assert.equal(await tab.textContent('#pages'), '0'));
  assert.deepEqual(world.storedPagesWith('heron'), []);
});
