// The status page kiv.htm, opened from the toolbar's third button through the
// extension's origin: its figures, settings, remembered terms, clearing and
// the status report all come from Kiv in pathmere-host.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, fill, screenshot, sleep, textOf, valueOf }
  from './harness.mjs';

let world;
let tab;
let windowId;
const statusAddress = `${extensionOrigin}/kiv.htm`;

before(async () => {
  world = await new World().start();
  for (const [name, words] of [['1', 'heron marsh'], ['2', 'heron river'], ['3', 'egret']])
    ({ page: tab } = await world.visit(world.server.add(`/bird/${name}`, `Bird ${name}`,
                                                          `<p>${words}</p>`), tab));
  windowId = await world.windowOf(tab);
  // Two remembered search terms.
  for (const words of ['heron', 'egret'])
    assert.equal(world.cli('next', words).status, 0);
  // The report shows the dictionaries' table too: StatusReport 3 in the
  // user's settings key.
  assert.equal(world.cli('settings', 'set', '--cache-days', '180').status, 0);
  const hive = path.join(world.env.XDG_CONFIG_HOME, 'pathmere/HKEY_CURRENT_USER.reg');
  const key = '[Software\\Veltrane\\Pathmere\\Settings]\n';
  const text = fs.readFileSync(hive, 'utf8');
  assert.ok(text.includes(key));
  fs.writeFileSync(hive, text.replace(key, key + 'StatusReport=dword:3\n'));
});

after(async () => { await world.stop(); });

async function openStatusPage() {
  const toolbar = await world.openToolbar(windowId);
  await toolbar.click('#status');
  await world.loaded(tab, statusAddress);
  await toolbar.close();
  await tab.waitForSelector('body[data-ready="true"]');
}

const terms = () => tab.$$eval('#term-list .term', (items) => items.map((i) => i.textContent));

test('the third button opens the status page with the count, the terms and the report',
  async () => {
    await openStatusPage();
    assert.equal(await textOf(tab, '#version'), '1.00');
    assert.equal(await textOf(tab, '#pages'), '3');
    assert.equal(await textOf(tab, '#data-folder'), world.dataFolder);
    assert.deepEqual((await terms()).sort(), ['egret', 'heron']);
    assert.equal(await valueOf(tab, '#days'), '180');
    // The report's table, one row per dictionary, rebuilt from allowed
    // elements only.
    assert.ok(await tab.$('#report table tr th'));
    assert.equal(await tab.$$eval('#report [style], #report [onclick], #report script',
                                  (found) => found.length), 0);
    await screenshot(tab, 'status-page.png', { fullPage: true });
  });

test('a term is deleted with its button', async () => {
  await openStatusPage();
  await tab.$$eval('#term-list li', (items) => items.find((item) =>
    item.textContent.includes('egret')).querySelector('button').click());
  await eventually(async () => assert.deepEqual(await terms(), ['heron']));
  const listed = world.cli('terms').out.split('\n').filter(Boolean);
  assert.ok(!listed.some((line) => line.includes('egret')), listed.join('|'));
});

test('the cache days are set', async () => {
  await openStatusPage();
  await fill(tab, '#days', '30');
  await tab.click('#days-form button');
  await eventually(async () => assert.equal(await valueOf(tab, '#days'), '30'));
  await world.reload(tab);
  await tab.waitForSelector('body[data-ready="true"]');
  assert.equal(await valueOf(tab, '#days'), '30');
});

test('a remembered term holding markup shows as text', async () => {
  await openStatusPage();
  await world.inBackground('runKeywordSearch', '<img src=x onerror=alert(1)>', windowId);
  await world.load(tab, statusAddress);
  await tab.waitForSelector('body[data-ready="true"]');
  assert.equal(await tab.$$eval('img', (images) => images.length), 0);
  assert.ok((await terms()).includes('<img src=x onerror=alert(1)>'));
});

test('clearing the page cache asks first, and does nothing when refused', async () => {
  await openStatusPage();
  tab.once('dialog', (dialog) => dialog.dismiss());
  await tab.click('#clear');
  await sleep(300);
  assert.equal(await textOf(tab, '#pages'), '3');
  tab.once('dialog', (dialog) => dialog.accept());
  await tab.click('#clear');
  await eventually(async () => assert.equal(await textOf(tab, '#pages'), '0'));
  assert.deepEqual(world.storedPagesWith('heron'), []);
});
