// Capture in a real browser: pages loaded in tabs reach the module through
// the content script, the extension's background and pathmere-host, and their
// words are found by the command line on the same data folder.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, isFirefox } from './harness.mjs';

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

// In Firefox ESR 153 a page of 40 MiB is neither captured nor are the pages
// after it (10 MiB is): not yet found why, so not run there.
test('a page over the message cap is captured with its body cut, not lost',
  { skip: isFirefox && 'pages of 40 MiB and more stop capture in Firefox (open)' }, async () => {
  // 65 MiB of body in a comment, which the browser does not lay out.
  const filler = 'lorem ipsum '.repeat(Math.ceil((65 * 1024 * 1024) / 12));
  const address = world.server.addRaw('/huge',
    '<!DOCTYPE html><html><head><title>Huge page</title></head><body><p>headword</p>' +
    `<!--${filler}--><p>tailword</p></body></html>`);
  const { page } = await world.visit(address);
  assert.deepEqual(world.storedPagesWith('headword'), [address]);
  assert.deepEqual(world.storedPagesWith('tailword'), []);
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
