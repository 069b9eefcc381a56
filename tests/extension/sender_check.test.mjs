// Who may ask the service worker what: a content script may only hand over
// its own top-level document, under the address the browser gives for it;
// the toolbar's commands and Kiv are taken from Pathmere's own pages alone.
// The worker's message listener is called with senders made up by the test
// (the cases a browser never produces for real: another extension, a frame,
// an incognito tab, a look-alike origin), and a real content script, reached
// through the DevTools protocol in its own isolated world, asks for what
// only Pathmere's pages may do. Each refusal stands beside an accepted
// request through the same way in, so a check that refused everything would
// fail too.
// Browsers: chromium (the made-up senders and the content script's world are
// reached through the DevTools protocol).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, extensionId } from './harness.mjs';

let world;
let tab;       // a real tab, {id, windowId, incognito}, for the made-up senders
let pageUrl;   // the address it shows
const ownOrigin = `chrome-extension://${extensionId}/`;

before(async () => {
  world = await new World().start();
  pageUrl = world.server.add('/kept', 'Kept', '<p>heronkept</p>');
  const { page } = await world.visit(pageUrl);
  tab = await world.inWorker(async (address) => {
    const [found] = await chrome.tabs.query({ url: address });
    return { id: found.id, windowId: found.windowId, incognito: found.incognito };
  }, pageUrl);
  assert.equal(page.url(), pageUrl);
});

after(async () => { await world.stop(); });

// Calls the worker's message listener with message and sender; resolves with
// whether it took the message (returned true) and the reply it gave within
// waitMs.
function callListener(message, sender, waitMs = 0) {
  return world.inWorker(async ({ message, sender, waitMs }) => {
    let reply;
    const replied = new Promise((resolve) => { reply = resolve; });
    const took = messageListeners[0](message, sender, reply);
    const answer = await Promise.race([replied, new Promise((r) => setTimeout(r, waitMs))]);
    return { took, answer: answer === undefined ? null : answer };
  }, { message, sender, waitMs });
}

const hostMessagesOfType = (type) =>
  world.inWorker((kind) => sentToHost.filter((m) => m.type === kind), type);

const contentScript = (overrides = {}) => ({
  id: extensionId, url: pageUrl, origin: new URL(pageUrl).origin, tab, frameId: 0, ...overrides,
});
const ownPage = (file, overrides = {}) => ({ id: extensionId, url: ownOrigin + file, ...overrides });
const capture = (word, url = pageUrl) => ({ kind: 'capture', url, title: word, html: `<p>${word}</p>` });

test('a capture is taken only from a content script\'s top-level document in a normal tab',
  async () => {
    const refused = [
      ['a frame inside the page', contentScript({ frameId: 3 }), 'owlframe'],
      ['no tab', contentScript({ tab: undefined }), 'owlnotab'],
      ['an incognito tab', contentScript({ tab: { ...tab, incognito: true } }), 'owlincognito'],
      ['Pathmere\'s own status page', ownPage('kiv.htm', { tab, frameId: 0 }), 'owlownpage'],
    ];
    for (const [, sender, word] of refused)
      assert.equal((await callListener(capture(word), sender)).took, false);
    // The accepted capture goes after the refused ones through the same
    // listener; once it is on disk, any refused one would be too.
    const accepted = world.server.add('/accepted', 'Accepted', '');
    await world.inWorker((address) => expectPage(address), accepted);
    await callListener(capture('owlaccepted', accepted), contentScript({ url: accepted }));
    await world.pageOnDisk(accepted);
    assert.deepEqual(world.storedPagesWith('owlaccepted'), [accepted]);
    for (const [what, , word] of refused) assert.deepEqual(world.storedPagesWith(word), [], what);
    const pages = await hostMessagesOfType('page');
    assert.ok(!pages.some((m) => refused.some(([, , word]) => m.title === word)),
              JSON.stringify(pages.map((m) => m.title)));
  });

test('the toolbar and Kiv are taken from Pathmere\'s own pages only', async () => {
  const kiv = { kind: 'kiv', window: tab.windowId, session: 7, method: 'get_version' };
  const toolbar = { kind: 'toolbar', window: tab.windowId, action: 'state' };
  const refusedSenders = [
    ['a content script', contentScript()],
    ['another extension', { id: 'abcdefghijklmnopabcdefghijklmnop',
                            url: 'chrome-extension://abcdefghijklmnopabcdefghijklmnop/kiv.htm' }],
    ['a page of another origin claiming the id', ownPage('', { url: pageUrl })],
    ['a look-alike origin', ownPage('', { url: `chrome-extension://${extensionId}.evil.test/kiv.htm` })],
    ['an origin with the id as its user', ownPage('', { url: `https://${extensionId}@evil.test/` })],
    ['no address', { id: extensionId }],
    ['another extension on Pathmere\'s address', ownPage('kiv.htm', { id: 'x' })],
  ];
  const before = (await hostMessagesOfType('kiv')).length + (await hostMessagesOfType('toolbar')).length;
  for (const [what, sender] of refusedSenders) {
    for (const message of [kiv, toolbar]) {
      const result = await callListener(message, sender);
      assert.deepEqual(result, { took: false, answer: null }, `${what}: ${message.kind}`);
    }
  }
  // The same requests from the status page and the toolbar popup are answered.
  const fromStatusPage = await callListener(kiv, ownPage('kiv.htm'), 15000);
  assert.equal(fromStatusPage.took, true);
  assert.equal(fromStatusPage.answer.ok, true, JSON.stringify(fromStatusPage.answer));
  assert.equal(fromStatusPage.answer.answer.result, '1.00');
  const fromPopup = await callListener(toolbar, ownPage('toolbar.html'), 15000);
  assert.equal(fromPopup.took, true);
  assert.equal(fromPopup.answer.ok, true, JSON.stringify(fromPopup.answer));
  const after = (await hostMessagesOfType('kiv')).length + (await hostMessagesOfType('toolbar')).length;
  assert.equal(after - before, 2);
});

// The isolated world that Pathmere's content script runs in on page.
async function contentScriptWorld(page) {
  const cdp = await page.createCDPSession();
  const contexts = [];
  cdp.on('Runtime.executionContextCreated', ({ context }) => contexts.push(context));
  await cdp.send('Runtime.enable');
  const found = contexts.find((c) => c.auxData && c.auxData.type === 'isolated' &&
                                     c.auxData.isDefault === false && c.name === 'Pathmere');
  assert.ok(found, JSON.stringify(contexts));
  return async (expression) => {
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      expression, contextId: found.id, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) return { thrown: exceptionDetails.exception?.description || exceptionDetails.text };
    return { value: result.value };
  };
}

test('a real content script cannot call Kiv, drive the toolbar or capture under another address',
  async () => {
    const address = world.server.add('/attacker', 'Attacker', '<p>stoatattack</p>');
    const { page } = await world.visit(address);
    const inContentScript = await contentScriptWorld(page);
    assert.deepEqual(await inContentScript('typeof chrome.runtime.sendMessage'), { value: 'function' });
    const send = (message) => inContentScript(
      `chrome.runtime.sendMessage(${JSON.stringify(message)}).then((answer) => answer ?? null)`);

    const cleared = await send({ kind: 'kiv', window: tab.windowId, session: 9,
                                 method: 'clear_page_cache' });
    assert.ok(!cleared.value, JSON.stringify(cleared));
    const driven = await send({ kind: 'toolbar', window: tab.windowId, action: 'edit',
                                text: 'stoatattack' });
    assert.ok(!driven.value, JSON.stringify(driven));
    assert.deepEqual(world.storedPagesWith('stoatattack'), [address]);  // not cleared

    // A capture it sends names another address; the page is stored under its own.
    const forged = 'http://elsewhere.test/forged';
    await world.inWorker((url) => expectPage(url), address);
    await send({ kind: 'capture', url: forged, title: 'Forged', html: '<p>stoatforged</p>' });
    await world.pageOnDisk(address);
    assert.deepEqual(world.storedPagesWith('stoatforged'), [address]);
    assert.ok(!(await hostMessagesOfType('page')).some((m) => m.url === forged));
    const asked = (await hostMessagesOfType('kiv')).concat(await hostMessagesOfType('toolbar'));
    assert.ok(!asked.some((m) => m.method === 'clear_page_cache' || m.text === 'stoatattack'),
              JSON.stringify(asked));
    await page.close();
  });
