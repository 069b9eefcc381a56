// Pages of private windows are never captured: Chromium's incognito windows
// (the extension is not allowed in them, and the background drops a page of
// an incognito tab), and Firefox's private windows, where the extension does
// not run at all (here Firefox is started with every window private).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, isFirefox, sleep } from './harness.mjs';

let world;

before(async () => { world = await new World().start({ privateBrowsing: isFirefox }); });
after(async () => { await world.stop(); });

// Serves a page and resolves once the browser has fetched it.
async function servedPrivately(open) {
  let served = false;
  const address = world.server.add('/secret', 'Secret', '<p>pangolin secret</p>');
  world.server.server.on('request', (request) => {
    if (request.url === '/secret') served = true;
  });
  await open(address);
  await eventually(() => assert.ok(served));
  return address;
}

test('a private window is never captured', async () => {
  if (isFirefox) {
    const page = await world.newPage();
    assert.ok(await page.evaluate(() => true));
    await servedPrivately((address) => page.goto(address));
    // A capture would start the host and store the page within this time.
    await sleep(3000);
    assert.deepEqual(world.hostProcesses(), []);
    assert.deepEqual(world.storedPagesWith('pangolin'), []);
    return;
  }
  await servedPrivately((address) =>
    world.inExtension((url) => api.windows.create({ url, incognito: true }), address));
  // Whatever the incognito tab could send would be ahead of this page.
  await sleep(1000);
  const { page } = await world.visit(world.server.add('/open', 'Open', '<p>pangolin open</p>'));
  assert.deepEqual(world.storedPagesWith('pangolin'), [world.server.origin + '/open']);
  await page.close();
});
