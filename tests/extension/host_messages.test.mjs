// pathmere-host on its own, as the browser starts it: length-prefixed JSON on
// standard input and output. Malformed, oversized and wrongly typed messages
// get errors, and the host goes on serving; the end of input ends it cleanly.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World } from './harness.mjs';

let world;
let host;
let buffered = Buffer.alloc(0);
const waiting = [];

function frame(body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
  const header = Buffer.alloc(4);
  header.writeUInt32LE(bytes.length);
  return Buffer.concat([header, bytes]);
}

function deliver() {
  while (waiting.length && buffered.length >= 4) {
    const length = buffered.readUInt32LE(0);
    if (buffered.length < 4 + length) return;
    const message = JSON.parse(buffered.subarray(4, 4 + length).toString('utf8'));
    buffered = buffered.subarray(4 + length);
    waiting.shift()(message);
  }
}

function nextMessage() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    deliver();
  });
}

function send(body) { host.stdin.write(frame(typeof body === 'string' ? body : JSON.stringify(body))); }

before(async () => {
  // The installed host, without a browser: only the install folder is used.
  world = new World();
  await world.install();
  host = spawn(path.join(world.lib, 'pathmere-host'), [`chrome-extension://x/`],
               { env: world.env, stdio: ['pipe', 'pipe', 'inherit'] });
  host.stdout.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    deliver();
  });
});

after(async () => {
  if (host.exitCode === null) host.kill();
  await world.stop();
});

const kBadMessages = [
  ['not JSON', '{"type":', /not JSON/],
  ['not an object', '[]', /not a JSON object/],
  ['unknown type', '{"id":1,"type":"launch"}', /unknown/],
  ['window as text', '{"id":2,"type":"flush","window":"7"}', /"window" is not a whole number/],
  ['page without html', '{"id":3,"type":"page","window":1,"tab":1,"url":"http://a/","title":""}',
   /"html" is missing/],
  ['toolbar with a wrong button',
   '{"id":4,"type":"toolbar","window":1,"tab":1,"url":"","action":"click","button":999}',
   /"button"/],
  ['kiv with an unknown method', '{"id":5,"type":"kiv","window":1,"method":"format_disk"}',
   /no method format_disk/],
  ['kiv with a wrong argument', '{"id":6,"type":"kiv","window":1,"method":"set_cache_days","arguments":[{}]}',
   /neither a text nor/],
  ['fold without texts', '{"id":7,"type":"fold"}', /"texts" is missing/],
  ['fold of a text', '{"id":8,"type":"fold","texts":"Москва"}', /"texts" is not a list/],
  ['fold of a number', '{"id":9,"type":"fold","texts":["a",1]}', /"texts" holds an item that is not a text/],
  ['fold of too much', JSON.stringify({ id: 10, type: 'fold', texts: ['x'.repeat(128 * 1024 + 1)] }),
   /"texts" is too long/],
  ['fold of too many', JSON.stringify({ id: 11, type: 'fold', texts: Array(4097).fill('') }),
   /"texts" has too many items/],
  ['not UTF-8', Buffer.from([0x7b, 0x22, 0xff, 0x22, 0x7d]), /not JSON/],
];

test('every bad message gets an error with its id, and the host keeps serving', async () => {
  for (const [what, body, reason] of kBadMessages) {
    host.stdin.write(frame(body));
    const answer = await nextMessage();
    assert.equal(answer.type, 'error', what);
    assert.match(answer.error, reason, what);
    const id = /"id":(\d+)/.exec(String(body));
    assert.equal(answer.id, id ? Number(id[1]) : undefined, what);
    send({ id: 100, type: 'flush', window: 1 });
    assert.deepEqual(await nextMessage(), { id: 100, type: 'flushed', window: 1, notSaved: 0 }, what);
  }
});

test('a message over 64 MiB is read past and refused; the next one is served', async () => {
  const oversized = Buffer.alloc(64 * 1024 * 1024 + 1, 0x20);
  host.stdin.write(frame(oversized));
  const answer = await nextMessage();
  assert.equal(answer.type, 'error');
  assert.match(answer.error, /67108865 bytes is over the limit/);
  send({ id: 101, type: 'kiv', window: 1, method: 'get_version' });
  assert.deepEqual(await nextMessage(), { id: 101, type: 'kiv', result: '1.00' });
});

// The body is the one part of a page that only its words in the module show:
// each page's body words find it, the second page of a tab as the first.
test('a page body reaches the module, for every page of a tab', async () => {
  const pages = [['http://body.example/one', 'quetzal'], ['http://body.example/two', 'axolotl']];
  for (const [url, word] of pages) {
    send({ id: 110, type: 'page', window: 2, tab: 7, url, title: 'Body',
           html: `<body><p>${word} is only in the body</p></body>` });
  }
  send({ id: 111, type: 'flush', window: 2 });
  assert.deepEqual(await nextMessage(), { id: 111, type: 'flushed', window: 2, notSaved: 0 });
  for (const [url, word] of pages) {
    send({ id: 112, type: 'toolbar', window: 2, tab: 8, url: 'http://elsewhere.example/',
           action: 'search', text: word });
    const told = [];
    for (let m = await nextMessage(); m.type !== 'toolbar'; m = await nextMessage()) told.push(m);
    assert.ok(told.some((m) => m.type === 'navigate' && m.url === url),
              `${word}: ${JSON.stringify(told)}`);
  }
});

// The marks on a page fold its runs of other scripts by asking the host: the
// folded words it answers are the words that find a page holding the text.
test('fold answers each text as the index folds it, in order', async () => {
  const texts = ['Москва', 'ΟΔΥΣΣΕΥΣ', '東', 'とうきょう', '한국어', 'ירושלים', 'Größe', 'Ærø‘s'];
  send({ id: 120, type: 'fold', texts: [...texts, '😀'] });
  const answer = await nextMessage();
  assert.equal(answer.type, 'folded');
  assert.equal(answer.id, 120);
  assert.equal(answer.texts.length, texts.length + 1);
  assert.doesNotMatch(answer.texts.at(-1), /[A-Za-z]/, 'an emoji folds to no word');
  for (const [k, text] of texts.entries()) {
    const url = `http://fold.example/${k}`;
    send({ id: 121, type: 'page', window: 3, tab: 20 + k, url, title: 'Fold',
           html: `<body><p>only ${text} here</p></body>` });
    send({ id: 122, type: 'flush', window: 3 });
    assert.deepEqual(await nextMessage(), { id: 122, type: 'flushed', window: 3, notSaved: 0 });
    const folded = answer.texts[k];
    assert.match(folded, /[A-Za-z]/, `${text} folds to ${JSON.stringify(folded)}`);
    send({ id: 123, type: 'toolbar', window: 3, tab: 30, url: 'http://elsewhere.example/',
           action: 'search', text: folded });
    const told = [];
    for (let m = await nextMessage(); m.type !== 'toolbar'; m = await nextMessage()) told.push(m);
    assert.ok(told.some((m) => m.type === 'navigate' && m.url === url),
              `${text} → ${folded}: ${JSON.stringify(told)}`);
  }
});

test('the end of input ends the host cleanly', async () => {
  const ended = new Promise((resolve) => host.on('exit', (code) => resolve(code)));
  host.stdin.end();
  assert.equal(await ended, 0);
});
