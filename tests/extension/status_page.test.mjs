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
    // The report's table, one row per dictionary, shown with every word of
    // the host's report.
    assert.ok(await tab.$('#report table tr th'));
    const shown = await textOf(tab, '#report');
    const sent = await tab.evaluate(async () =>
      new DOMParser().parseFromString(await kiv('GetStatus'), 'text/html').body.textContent);
    assert.ok(shown.includes('Pages'), shown);
    assert.equal(shown, sent);
    await screenshot(tab, 'status-page.png', { fullPage: true });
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
