// The toolbar as the browser shows it: the extension's action popup, opened
// over a window as a click on the Pathmere button does (in Firefox, whose
// automation cannot reach the popup, its page opened for the window: see
// World.openActionPopup).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, isFirefox } from './harness.mjs';

let world;
let tab;

before(async () => {
  world = await new World().start();
  for (const [name, words] of [['1', 'otter river'], ['2', 'otter sea'], ['3', 'none here']])
    ({ page: tab } = await world.visit(world.server.add(`/o/${name}`, `Otter ${name}`,
                                                          `<p>${words}</p>`), tab));
});

after(async () => { await world.stop(); });

test('the popup shows the window\'s toolbar and Return in it runs the search', async () => {
  const popup = await world.openActionPopup(tab);
  await popup.evaluate(`(() => {
    const box = document.getElementById('search');
    box.focus();
    box.value = 'otter';
    box.dispatchEvent(new Event('input'));
  })()`);
  await popup.press('Enter', 13);
  const found = world.storedPagesWith('otter');
  await eventually(async () => assert.equal(await world.urlOf(tab), found[0]));
  // The text lives in the window's toolbar in the host: a new popup shows it.
  const again = await world.openActionPopup(tab);
  await eventually(async () => assert.equal(
    await again.evaluate('document.getElementById("search").value'), 'otter'));
});

// Firefox's stand-in for the popup is a window of its own, which its script
// may not close; Firefox closes a real popup on window.close() as Chromium
// does.
test('Escape closes the popup', { skip: isFirefox && 'no action popup under automation' },
  async () => {
    const popup = await world.openActionPopup(tab);
    await popup.evaluate('document.getElementById("search").focus()');
    await popup.press('Escape', 27);
    await eventually(async () => assert.equal(await popup.isOpen(), false));
  });
