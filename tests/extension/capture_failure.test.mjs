// Pages the host cannot save: the extension keeps them, says so on the
// toolbar button's badge and on the status page, and sends them again until
// they are written. The fault: folders in place of the page store's bucket
// files, which no process can write as files, the superuser neither.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, textOf } from './harness.mjs';

let world;

before(async () => { world = await new World().start(); });
after(async () => { await world.stop(); });

const badge = () => world.inExtension(() => api.action.getBadgeText({}));

test('a page not saved is kept, shown, and stored once the store can be written', async () => {
  // The host writes nothing while the folders stand (it starts on the first page).
  const blocked = [];
  fs.mkdirSync(world.dataFolder, { recursive: true });
  for (let n = 0; n < 17; n += 1) {
    const file = path.join(world.dataFolder, `${n}.dds`);
    fs.rmSync(file, { force: true });
    fs.mkdirSync(file);
    blocked.push(file);
  }
  const address = world.server.add('/unsaved', 'Unsaved', '<p>okapi waiting</p>');
  const { page } = await world.visit(address);
  await eventually(async () => assert.equal(await badge(), '!'), 15000);
  const status = await world.newPage();
  await world.load(status, `${extensionOrigin}/kiv.htm`);
  await eventually(async () => {
    const told = await textOf(status, '#capture-failure');
    assert.match(told, /could not be saved/);
    assert.match(told, /sends them again/);
  }, 15000);
  assert.deepEqual(world.storedPagesWith('okapi'), []);

  for (const folder of blocked) fs.rmdirSync(folder);
  // Sent again after 2 seconds (then 10): stored, and the failure gone.
  await eventually(() => assert.deepEqual(world.storedPagesWith('okapi'), [address]), 30000);
  await eventually(async () => assert.equal(await badge(), ''), 15000);
  await eventually(async () =>
    assert.equal(await status.$eval('#capture-failure', (element) => element.hidden), true), 15000);
  await status.close();
  await page.close();
});
