// The status page kiv.htm, opened from the toolbar's third button through the
// extension's origin: what Pathmere keeps, its settings, remembered terms,
// clearing and the dictionaries' report under Details, all from pathmere-host.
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
  // Two remembered search terms, searched from the command line only.
  for (const words of ['heron', 'egret'])
    assert.equal(world.cli('next', words).status, 0);
  assert.equal(world.cli('settings', 'set', '--cache-days', '180').status, 0);
});

after(async () => { await world.stop(); });

// Sets StatusReport in the user's settings key, as a person who wants the
// report's parts would (taking out the checksum line, as its text asks, so
// that the edit is not taken for damage).
function setStatusReport(bits) {
  const hive = path.join(world.env.XDG_CONFIG_HOME, 'pathmere/HKEY_CURRENT_USER.reg');
  const key = '[Software\\Veltrane\\Pathmere\\Settings]\n';
  const text = fs.readFileSync(hive, 'utf8').replace(/StatusReport=dword:\d+\n/, '')
    .replace(/^# checksum .*\n/m, '');
  assert.ok(text.includes(key));
  fs.writeFileSync(hive, text.replace(key, `${key}StatusReport=dword:${bits}\n`));
}

async function openStatusPage() {
  const toolbar = await world.openToolbar(windowId);
  await toolbar.click('#status');
  await world.loaded(tab, statusAddress);
  await toolbar.close();
  await tab.waitForSelector('body[data-ready="true"]');
}

// Whether selector finds an element that is drawn (not hidden, not inside a
// closed disclosure, whose content keeps its boxes but is not shown).
async function isVisible(selector) {
  const element = await tab.$(selector);
  return element ? element.evaluate((found) => found.checkVisibility()) : false;
}

const terms = () => tab.$$eval('#term-list .term', (items) => items.map((i) => i.textContent));

test('the third button opens the status page with what a user needs to know', async () => {
  await openStatusPage();
  assert.equal(await textOf(tab, '#version'), '1.00');
  assert.equal(await textOf(tab, '#pages'), '3');
  assert.match(await textOf(tab, '#storage'), /^[\d.]+ (bytes|KB|MB) \([\d.]+ (bytes|KB) a page\)$/);
  const folder = await textOf(tab, '#folder');
  assert.equal(folder, world.dataFolder);
  assert.ok(fs.statSync(folder).isDirectory(), folder);
  const year = String(new Date().getFullYear());
  assert.ok((await textOf(tab, '#oldest')).includes(year));
  assert.ok((await textOf(tab, '#newest')).includes(year));
  // The searches ran in command-line processes that have ended.
  assert.match(await textOf(tab, '#timing'), /seconds/);
  assert.deepEqual((await terms()).sort(), ['egret', 'heron']);
  assert.equal(await valueOf(tab, '#days'), '180');
  // With the default settings the report is empty, and Details is not shown.
  assert.equal(await isVisible('#details'), false);
});

test('Details holds the dictionaries\' report, its check columns in cells of their own',
  async () => {
    setStatusReport(19);
    await openStatusPage();
    assert.equal(await isVisible('#details'), true);
    assert.equal(await isVisible('#report table'), false, 'closed until asked for');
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

// Markup the status report must not carry onto the page, and what the page
// shows of it: only the report's own elements, without attributes, and the
// text.
const hostileReports = [
  ['a script', '<p>before<script>alert(1)</script>after</p>', '<p>beforeafter</p>'],
  ['event and style attributes', '<b onclick="alert(1)" style="color:red" class="x" id="y">bold</b>' +
   '<td onmouseover="alert(2)">cell</td>', '<b>bold</b>cell'],
  ['a javascript: link', '<a href="javascript:alert(1)">click</a><br>', 'click<br>'],
  ['SVG with its script, handlers and links',
   '<svg onload="alert(1)"><script>alert(2)</script><style>p{}</style>' +
   '<a href="javascript:alert(3)"><text>drawn</text></a><foreignObject><p>inside</p>' +
   '</foreignObject></svg>', 'drawn<p>inside</p>'],
  ['MathML with a link', '<math><mi xlink:href="javascript:alert(1)">m</mi></math>', 'm'],
  ['nested tables with attributes',
   '<table border="9"><tr><td><table style="position:fixed"><tr><th onclick="alert(1)">in</th>' +
   '</tr></table></td></tr></table>',
   '<table><tbody><tr><td><table><tbody><tr><th>in</th></tr></tbody></table></td></tr></tbody>' +
   '</table>'],
  ['an error-log line with a page address holding markup',
   '<h3>Errors Logged</h3><br>https://example.org/<img src=x onerror=alert(1)>?q=' +
   '<script>alert(2)</script>&lt;b&gt; was not stored: Store lock unavailable<br>',
   '<h3>Errors Logged</h3><br>https://example.org/?q=&lt;b&gt; was not stored: ' +
   'Store lock unavailable<br>'],
  ['frames, forms and templates',
   '<iframe srcdoc="<script>alert(1)</script>"></iframe><form action="javascript:alert(2)">' +
   '<button formaction="javascript:alert(3)">go</button></form><template><p>t</p></template>',
   'go'],
  ['markup hidden in an attribute of a noscript',
   '<noscript><p title="</noscript><img src=x onerror=alert(1)>">n</p></noscript>', '<p>n</p>'],
  ['styles and links in the head', '<link rel="stylesheet" href="https://evil.test/x.css">' +
   '<meta http-equiv="refresh" content="0;url=https://evil.test/"><i>kept</i>', '<i>kept</i>'],
];

test('the status report sanitizer keeps the report\'s elements and text, and nothing else',
  async () => {
    await openStatusPage();
    for (const [what, report, expected] of hostileReports) {
      const shown = await tab.evaluate((html) => {
        const box = document.createElement('div');
        box.append(sanitizedReport(html));
        return box.innerHTML;
      }, report);
      assert.equal(shown, expected, what);
    }
    // Shown in the page's report box, nothing of it runs or loads.
    const loads = [];
    tab.on('request', (request) => loads.push(request.url()));
    await tab.evaluate((reports) => {
      document.getElementById('report').replaceChildren(
        ...reports.map((html) => sanitizedReport(html)));
    }, hostileReports.map(([, report]) => report));
    await sleep(300);
    assert.deepEqual(loads, []);
    assert.equal(await tab.$$eval('#report *', (all) => all.filter((e) => e.attributes.length ||
      !['TABLE', 'TBODY', 'TR', 'TH', 'TD', 'BR', 'H3', 'B', 'I', 'P'].includes(e.tagName)).length), 0);
  });

test('a term is deleted with its button', async () => {
  await openStatusPage();
  await tab.$$eval('#term-list li', (items) => items.find((item) =>
    item.textContent.includes('egret')).querySelector('button').click());
  await eventually(async () => assert.deepEqual(await terms(), ['heron']));
  const listed = world.cli('terms').out.split('\n').filter(Boolean);
  assert.ok(!listed.some((line) => line.includes('egret')), listed.join('|'));
});

test('a setting says it is saved, with the value in force', async () => {
  await openStatusPage();
  assert.equal(await textOf(tab, '#days-saved'), '');
  await fill(tab, '#days', '30');
  await tab.click('#days-form button');
  await eventually(async () => assert.equal(await textOf(tab, '#days-saved'),
                                            'Saved: pages are kept for 30 days.'));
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

test('lowering the number of remembered terms trims the list at once', async () => {
  assert.equal(world.cli('next', 'marsh').status, 0);
  // Terms used in the current second are never trimmed.
  await sleep(1100);
  await openStatusPage();
  assert.ok((await terms()).length >= 3);
  await fill(tab, '#terms', '1');
  await tab.click('#terms-form button');
  await eventually(async () => assert.equal(await textOf(tab, '#terms-saved'),
                                            'Saved: up to 1 search term is remembered.'));
  assert.deepEqual(await terms(), ['marsh'], 'the newest term stays');
  const listed = world.cli('terms').out.split('\n').filter(Boolean);
  assert.equal(listed.length, 1, listed.join('|'));
  // The page at the popup's width, for the README.
  await tab.setViewport({ width: 400, height: 700 });
  await screenshot(tab, 'status-page.png', { fullPage: true });
  await tab.setViewport({ width: 1000, height: 700 });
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
