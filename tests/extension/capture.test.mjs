// Capture in a real browser: pages loaded in tabs reach the module through
// the content script, the extension's background and pathmere-host, and their
// words are found by the command line on the same data folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, eventually, extensionOrigin, textOf } from './harness.mjs';

let world;

before(async () => { world = await new World().start(); });
after(async () => { await world.stop(); });

test('pages visited are captured and indexed, title and body', async () => {
  const server = world.server;
  const first = server.add('/a', 'Walrus notes', '<p>The <b>walrus</b> sleeps on ice.</p>');
  const second = server.add('/b', 'Other', '<div>a walrus and a <i>narwhal</i></div>');
  const { page } = await world.visit(first);
  await world.visit(second, page);
  assert.deepEqual(world.storedPagesWith('walrus').sort(), [first, second].sort());
  assert.deepEqual(world.storedPagesWith('narwhal'), [second]);
  assert.deepEqual(world.storedPagesWith('notes'), [first]);  // from the title
  await page.close();
});

// Firefox's native messaging stalls on a message of about 40 MiB and more,
// and every message after it with it: the body is cut to 8 MiB before it is
// sent, in both browsers. The page after the huge one is captured too.
test('a page over the body limit is captured with its body cut, not lost', async () => {
  // 65 MiB of body in a comment, which the browser does not lay out.
  const filler = 'lorem ipsum '.repeat(Math.ceil((65 * 1024 * 1024) / 12));
  const address = world.server.addRaw('/huge',
    '<!DOCTYPE html><html><head><title>Huge page</title></head><body><p>headword</p>' +
    `<!--${filler}--><p>tailword</p></body></html>`);
  const { page } = await world.visit(address);
  assert.deepEqual(world.storedPagesWith('headword'), [address]);
  assert.deepEqual(world.storedPagesWith('tailword'), []);
  const sent = await world.inBackground('sentToHostFor', address);
  assert.ok(sent.every((message) => message.htmlLength <= 8 * 1024 * 1024), JSON.stringify(sent));
  const next = world.server.add('/after-huge', 'After', '<p>afterword</p>');
  await world.visit(next, page);
  assert.deepEqual(world.storedPagesWith('afterword'), [next]);
  // The status page says that the body was cut.
  const status = await world.newPage();
  await world.load(status, `${extensionOrigin}/kiv.htm`);
  await eventually(async () => assert.match(await textOf(status, '#bodies-cut'),
                                            new RegExp(`^1 since .* 8 MiB .*${address}\\)$`)));
  await status.close();
  await page.close();
});

test('an excluded site and an excluded address are not captured', async () => {
  const kept = world.server.add('/kept', 'Kept', '<p>ocelot kept</p>');
  const site = world.server.add('/private/x', 'Private', '<p>ocelot private</p>');
  // Another name for the same server: a site entry excludes its host only.
  const otherHost = kept.replace('127.0.0.1', 'localhost');
  await world.inBackground('saveExclusions', `localhost\n${world.server.origin}/private/`);
  const { page } = await world.visit(kept);
  for (const address of [site, otherHost]) await page.goto(address);
  await world.visit(world.server.add('/after', 'After', '<p>ocelot after</p>'), page);
  assert.deepEqual(world.storedPagesWith('ocelot').sort(),
                   [kept, world.server.origin + '/after'].sort());
  await world.inBackground('saveExclusions', '');
  await page.close();
});

test('a page served with an HTTP error status is not captured', async () => {
  const missing = world.server.add('/gone', 'Not Found', '<p>quokka missing</p>', 404);
  const broken = world.server.add('/broken', 'Server Error', '<p>quokka broken</p>', 500);
  const { page } = await world.visit(world.server.add('/fine', 'Fine', '<p>quokka fine</p>'));
  for (const address of [missing, broken]) {
    await page.goto(address, { waitUntil: 'load' });
  }
  // Whatever the error pages could send would be ahead of this page.
  await world.visit(world.server.add('/later', 'Later', '<p>quokka later</p>'), page);
  assert.deepEqual(world.storedPagesWith('quokka').sort(),
                   [world.server.origin + '/fine', world.server.origin + '/later'].sort());
  await page.close();
});

test('a host killed under the live extension is started again and goes on working', async () => {
  const { page } = await world.visit(world.server.add('/before', 'Before', '<p>gecko one</p>'));
  const [pid] = world.hostProcesses();
  assert.ok(pid, 'pathmere-host runs');
  process.kill(pid, 'SIGKILL');
  await eventually(() => assert.ok(!world.hostProcesses().includes(pid)));
  const address = world.server.add('/again', 'Again', '<p>gecko two</p>');
  await world.visit(address, page);
  assert.ok(world.storedPagesWith('gecko').includes(address));
  const [restarted] = world.hostProcesses();
  assert.ok(restarted && restarted !== pid);
  await page.close();
});

// The store lock of the world's module, held by another process until
// release() (flock(1) on the same lock file): the host's indexing waits.
async function holdStoreLock() {
  const folder = path.join(world.root, 'runtime');
  const [name] = fs.readdirSync(folder).filter((file) => /^pathmere-.*\.lock$/.test(file));
  assert.ok(name, 'the store lock file exists');
  // A process group of its own: flock and the sleep that inherits the lock.
  const holder = spawn('flock', [path.join(folder, name), 'sleep', '600'],
                       { stdio: 'ignore', detached: true });
  await new Promise((resolve) => setTimeout(resolve, 300));
  return { release: () => process.kill(-holder.pid, 'SIGKILL') };
}

// The host has read the pages (it answered a later request) but not yet
// written them when it ends: the worker still holds them and sends them to
// the next host, or the host writes them before it ends.
for (const signal of ['SIGKILL', 'SIGTERM']) {
  test(`pages read but not yet written survive ${signal} of the host`, async () => {
    const tab = await world.newPage();
    // A first page makes sure the host and its lock file exist.
    await world.visit(world.server.add(`/first-${signal}`, 'First', '<p>first page</p>'), tab);
    const lock = await holdStoreLock();
    const addresses = [];
    try {
      for (let i = 0; i < 3; i += 1) {
        const address = world.server.add(`/held-${signal}-${i}`, 'Held', `<p>heldword ${signal}</p>`);
        addresses.push(address);
        await world.inBackground('expectPage', address);
        await tab.goto(address);
        await eventually(async () =>
          assert.equal((await world.inBackground('sentToHostFor', address)).length, 1));
      }
      // An answer to a later request, from another window's thread.
      const answer = await world.inBackground('kiv', { window: 999999, session: 1,
                                                       method: 'get_version', arguments: [] });
      assert.equal(answer.type, 'kiv');
      const [pid] = world.hostProcesses();
      process.kill(pid, signal);
      if (signal === 'SIGKILL')
        await eventually(() => assert.ok(!world.hostProcesses().includes(pid)));
    } finally {
      lock.release();
    }
    for (const address of addresses) await world.pageOnDisk(address);
    await eventually(() => assert.deepEqual(world.storedPagesWith(`heldword ${signal}`).sort(),
                                            addresses.sort()), 30000);
    await tab.close();
  });
}
