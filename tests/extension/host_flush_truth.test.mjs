// `flushed` tells the truth, with real faults and real processes: the host
// runs on a full disk (a small tmpfs), on a read-only data folder (a
// read-only bind mount), under a limit of threads, and is ended by SIGTERM
// and SIGKILL. In every case no page that a `flushed` answer confirmed
// (notSaved 0 for a flush sent after it) is missing afterwards, and pages
// that were not saved are counted. The mounts are made in a mount namespace
// of the test's own (unshare), which the superuser cannot write through
// either.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World } from './harness.mjs';
import { NativeHost } from './native_host.mjs';

let world;

before(async () => { world = await new World().install(); });
after(async () => { await world.stop(); });

// A whole number as letters, so that each page's words are its own.
const letters = (n) => [...String(n)].map((digit) => 'abcdefghij'[digit]).join('');

// A page of many words of its own (they fill a store fast) and the word mark.
function page(i, mark, words = 1500, window = 1) {
  const own = [];
  for (let k = 0; k < words; k += 1) own.push(`${mark}${letters(i)}x${letters(k)}`);
  return { type: 'page', window, tab: 10 + i, url: `http://${mark}.example/${i}`, title: `Page ${i}`,
           html: `<body><p>${mark} ${own.join(' ')}</p></body>` };
}

// The addresses the command line finds for word on the world's store.
const storedWith = (word) => world.cli('all', word).out.split('\n').filter(Boolean);

function clearStore() {
  fs.rmSync(world.dataFolder, { recursive: true, force: true });
  fs.mkdirSync(world.dataFolder, { recursive: true, mode: 0o700 });
}

// Sends count pages, each followed by a flush; the pages each flushed answer
// confirmed, and every answer.
async function sendConfirmed(host, count, mark) {
  const confirmed = [];
  const answers = [];
  let id = 1;
  for (let i = 0; i < count; i += 1) {
    const message = { id: id++, ...page(i, mark) };
    await host.send(message);
    const flushId = id++;
    await host.send({ id: flushId, type: 'flush', window: 1 });
    const answer = await host.answerTo(flushId);
    answers.push(answer);
    if (answer.type === 'flushed' && answer.notSaved === 0) confirmed.push(message.url);
  }
  return { confirmed, answers };
}

test('on a full disk every page a flushed answer confirmed is stored, the others counted', async (t) => {
  clearStore();
  const found = path.join(world.root, 'found-on-tmpfs');
  // The host on a small tmpfs over the data folder, then the command line's
  // search on the same mount.
  const script = 'mount -t tmpfs -o size=160k,mode=0700 pathmere-full "$1" || exit 9; "$2"; ' +
                 '"$3" --module "$4" all fullmark > "$5"';
  const host = new NativeHost('unshare', ['-Urm', 'sh', '-c', script, 'sh', world.dataFolder,
                                          world.hostProgram, path.join(world.lib, 'pathmere'),
                                          world.lib, found], world.env);
  const { confirmed, answers } = await sendConfirmed(host, 20, 'fullmark');
  assert.equal((await host.end()).code, 0, host.errors);
  for (const answer of answers) assert.equal(typeof answer.notSaved, 'number', JSON.stringify(answer));
  const notSaved = answers.reduce((sum, answer) => sum + answer.notSaved, 0);
  assert.ok(notSaved > 0, 'the disk filled up: some pages were not saved');
  const stored = fs.readFileSync(found, 'utf8').split('\n').filter(Boolean);
  for (const url of confirmed) assert.ok(stored.includes(url), `${url} was confirmed but is missing`);
  t.diagnostic(`full disk: ${confirmed.length} of 20 pages confirmed, ${stored.length} stored, ` +
               `${notSaved} counted not saved`);
  assert.ok(stored.length + notSaved >= 20, `${stored.length} stored and ${notSaved} not saved of 20`);
});

test('on a read-only data folder no page is confirmed, and each flushed counts its page', async () => {
  clearStore();
  const script = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 9; exec "$2"';
  const host = new NativeHost('unshare', ['-Urm', 'sh', '-c', script, 'sh', world.dataFolder,
                                          world.hostProgram], world.env);
  const { confirmed, answers } = await sendConfirmed(host, 5, 'readonlymark');
  await host.end();
  assert.deepEqual(confirmed, []);
  for (const answer of answers) {
    assert.equal(answer.type, 'flushed', JSON.stringify(answer));
    assert.ok(answer.notSaved >= 1, JSON.stringify(answer));
  }
  assert.deepEqual(storedWith('readonlymark'), []);
});

test('threads stay bounded whatever the number of pages and windows', async (t) => {
  clearStore();
  const host = new NativeHost(world.hostProgram, [], world.env);
  const windows = 3;
  let most = 0;
  for (let i = 0; i < 300; i += 1) {
    await host.send({ id: 1000 + i, ...page(i, 'crowdmark', 40, 1 + (i % windows)) });
    most = Math.max(most, host.threads());
  }
  for (let window = 1; window <= windows; window += 1) {
    await host.send({ id: window, type: 'flush', window });
    assert.equal((await host.answerTo(window)).notSaved, 0);
  }
  assert.equal((await host.end()).code, 0, host.errors);
  // The reading thread, one per window and the indexing pool's two.
  t.diagnostic(`300 pages in ${windows} windows: at most ${most} threads`);
  assert.ok(most <= 1 + windows + 2, `${most} threads`);
  assert.equal(storedWith('crowdmark').length, 300);
});

test('under a limit of threads no confirmed page is lost', async () => {
  clearStore();
  // The limit binds an ordinary user only: the host runs as nobody, owning
  // the world's folders for the time, with room for its reading thread and
  // one window's thread and none for a worker of the indexing pool.
  const nobody = 65534;
  execFileSync('chown', ['-R', `${nobody}:${nobody}`, world.root]);
  let answers;
  try {
    const host = new NativeHost('prlimit', ['--nproc=2', 'setpriv', `--reuid=${nobody}`,
                                            `--regid=${nobody}`, '--clear-groups',
                                            world.hostProgram], world.env);
    ({ answers } = await sendConfirmed(host, 20, 'limitmark'));
    assert.equal((await host.end()).code, 0, host.errors);
  } finally {
    execFileSync('chown', ['-R', `${process.getuid()}:${process.getgid()}`, world.root]);
  }
  assert.deepEqual(answers.map((answer) => answer.notSaved), Array(20).fill(0));
  assert.equal(storedWith('limitmark').length, 20);
});

test('SIGTERM: the host finishes every page it has read, then ends', async () => {
  clearStore();
  const host = new NativeHost(world.hostProgram, [], world.env);
  const urls = [];
  for (let i = 0; i < 25; i += 1) {
    const message = page(i, 'termmark', 3000);
    urls.push(message.url);
    await host.send(message);
  }
  // Its answer shows the host has read every page before it.
  await host.send({ id: 1, type: 'kiv', window: 1, method: 'get_version' });
  assert.equal((await host.answerTo(1)).type, 'kiv');
  host.process.kill('SIGTERM');
  assert.deepEqual(await host.exited, { code: 0, signal: null }, host.errors);
  assert.deepEqual(storedWith('termmark').sort(), urls.sort());
});

test('SIGKILL: every page confirmed before the kill is stored', async () => {
  clearStore();
  const host = new NativeHost(world.hostProgram, [], world.env);
  const sent = [];
  let confirmed = [];
  let id = 1;
  for (let i = 0; i <= 12; i += 1) {
    const message = { id: id++, ...page(i, 'killmark', 3000) };
    await host.send(message);
    sent.push(message.url);
    if (i % 2) continue;
    const flushId = id++;
    await host.send({ id: flushId, type: 'flush', window: 1 });
    if ((await host.answerTo(flushId)).notSaved === 0) confirmed = [...sent];
  }
  // More pages in work when the host dies.
  for (let i = 13; i < 25; i += 1) await host.send(page(i, 'killmark', 3000));
  host.process.kill('SIGKILL');
  assert.equal((await host.exited).signal, 'SIGKILL');
  const stored = storedWith('killmark');
  assert.ok(confirmed.length >= 6);
  for (const url of confirmed) assert.ok(stored.includes(url), `${url} was confirmed but is missing`);
});
