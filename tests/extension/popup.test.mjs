// The toolbar as the browser shows it: the extension's action popup, opened
// over a window as a click on the Pathmere button does, at the size the
// browser gives it (at most 800 px wide). In Firefox, whose automation cannot
// reach the popup, its page is opened for the window instead (see
// World.openActionPopup), so the popup's real size is Chromium's only.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, isFirefox, popupScreenshot, typeInto } from './harness.mjs';

let world;
let tab;
let otters; // the pages that hold "otter", in store order

before(async () => {
  world = await new World().start();
  for (const [name, words] of [['1', 'otter river'], ['2', 'otter sea'], ['3', 'none here']])
    ({ page: tab } = await world.visit(world.server.add(`/o/${name}`, `Note ${name}`,
                                                          `<p>${words}</p>`), tab));
  otters = world.storedPagesWith('otter');
  assert.equal(otters.length, 2);
});

after(async () => { await world.stop(); });

const textOf = (popup, id) => popup.evaluate(`document.getElementById('${id}').textContent`);

async function park() {
  await world.visit(world.server.add('/parked', 'Parked', '<p>-</p>'), tab);
}

test('the popup shows the window\'s toolbar and Return in it runs the search', async () => {
  await park();
  const popup = await world.openActionPopup(tab);
  await typeInto(popup, 'otter');
  await popup.press('Enter', 13);
  await eventually(async () => assert.equal(await world.urlOf(tab), otters[0]));
  // The text lives in the window's toolbar in the host: a new popup shows it.
  const again = await world.openActionPopup(tab);
  await eventually(async () => assert.equal(
    await again.evaluate('document.getElementById("search").value'), 'otter'));
});

// Firefox's stand-in is the popup's page in a window of its own: Escape
// closes its tab there (tabs.remove), as it closes the popup (window.close).
test('Escape closes the popup', async () => {
  const popup = await world.openActionPopup(tab);
  await popup.evaluate('document.getElementById("search").focus()');
  await popup.press('Escape', 27);
  await eventually(async () => assert.equal(await popup.isOpen(), false));
});

test('searches that cannot run or find nothing say so, and the tab stays', async () => {
  await park();
  const parked = await world.urlOf(tab);
  const popup = await world.openActionPopup(tab);
  for (const [text, button, said] of [
    ['otter walrus', '#next', 'No page holds all of these words'],
    ['', '#next', 'Type some words first'],
    ['   ', '#forget', 'Type some words first'],
  ]) {
    await typeInto(popup, text);
    await popup.click(button);
    await eventually(async () => assert.equal(await textOf(popup, 'message'), said));
    assert.equal(await world.urlOf(tab), parked, `${JSON.stringify(text)} moved the tab`);
  }
  // Typing again takes the message away.
  await typeInto(popup, 'otter');
  assert.equal(await textOf(popup, 'message'), '');
});

test('the popup fits its real size with the list showing, and every button works by mouse',
  async () => {
    await park();
    const popup = await world.openActionPopup(tab);
    await typeInto(popup, 'otter');
    await eventually(async () => assert.equal(
      await popup.evaluate('document.querySelectorAll("#results li").length'), 2));
    const layout = await popup.evaluate(`(() => {
      const buttons = [...document.querySelectorAll('button')].map((button) => {
        const box = button.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return { id: button.id, name: button.getAttribute('aria-label') || button.textContent,
                 inside: box.left >= 0 && box.right <= innerWidth && box.top >= 0 &&
                         box.bottom <= innerHeight && box.width > 0 && box.height > 0,
                 hit: !!hit && hit.closest('button') === button };
      });
      return { innerWidth, scrollWidth: document.documentElement.scrollWidth, buttons };
    })()`);
    // Designed for 360 to 420 px; the browser caps a popup at 800. Firefox's
    // popup cannot be reached by its automation, and Firefox sizes a popup to
    // its page, so there the check is that nothing overflows the stand-in
    // window (see World.openActionPopup) and every button can be clicked.
    if (!isFirefox) {
      assert.ok(layout.innerWidth >= 360 && layout.innerWidth <= 800,
                `the popup is ${layout.innerWidth} px wide`);
    }
    assert.ok(layout.scrollWidth <= layout.innerWidth,
              `${layout.scrollWidth} px of content in ${layout.innerWidth} px`);
    assert.deepEqual(layout.buttons.map((button) => button.id), ['next', 'forget', 'status']);
    for (const button of layout.buttons) {
      assert.ok(button.inside, `${button.id} is not wholly in view`);
      assert.ok(button.hit, `a click on ${button.id} lands on something else`);
    }
    assert.deepEqual(layout.buttons.map((button) => button.name.trim()),
                     ['Next Page with these words',
                      'Forget Page and goto Next Page with these words',
                      'Pathmere status and settings']);
    await popupScreenshot(popup, 'toolbar.png');

    // Next: a page with the words; Forget names the page the tab shows before
    // the click, then removes it and goes on to the other. (Which of the two
    // comes first depends on where the window's earlier searches left off.)
    await popup.click('#next');
    let found;
    await eventually(async () => {
      found = await world.urlOf(tab);
      assert.ok(otters.includes(found), `the tab shows ${found}`);
      assert.equal(await textOf(popup, 'forget-target'),
                   `Forget removes: Note ${found.slice(-1)}`);
    });
    const other = otters.find((address) => address !== found);
    assert.equal(await popup.evaluate('document.getElementById("problem").hidden'), true);
    assert.equal(await textOf(popup, 'message'), '');
    await popup.click('#forget');
    await eventually(async () => assert.equal(await world.urlOf(tab), other));
    await eventually(() => assert.deepEqual(world.storedPagesWith('otter'), [other]));
    // The status button opens the status page in the tab.
    await popup.click('#status');
    await eventually(async () => assert.equal(await world.urlOf(tab), `${extensionOrigin}/kiv.htm`));
  }, { timeout: 60000 });

// Each browser says in its own words that it found no host, and reads the
// host manifest from its own place: Chromium from the profile the test
// started it with, Firefox from the user's ~/.mozilla.
test('without the host, the popup says how to install it', async () => {
  const missing = isFirefox
    ? { manifest: path.join(world.env.HOME, '.mozilla/native-messaging-hosts/com.pathmere.host.json'),
        said: /No such native application/, advice: [/tools\/install/, /~\/\.mozilla\/native-messaging-hosts/] }
    : { manifest: world.profileManifest, said: /Specified native messaging host not found/,
        advice: [/tools\/install/, /--user-data-dir/, /NativeMessagingHosts/] };
  fs.rmSync(missing.manifest);
  for (const pid of world.hostProcesses()) process.kill(pid, 'SIGKILL');
  await eventually(() => assert.deepEqual(world.hostProcesses(), []));
  await world.load(tab, world.server.origin + '/o/3');
  const popup = await world.openActionPopup(tab);
  const problem = () => popup.evaluate(
    'document.getElementById("problem").hidden ? "" : document.getElementById("problem").textContent');
  await eventually(async () => assert.match(await problem(), missing.said), 30000);
  const text = await problem();
  for (const advice of missing.advice) assert.match(text, advice);
});
