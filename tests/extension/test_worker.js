// The background of the browser tests' build of the extension (the harness
// copies this file beside a copy of the installed extension and names it in
// that copy's manifest; the shipped extension never holds it). It runs the
// shipped worker.js unchanged: in Chromium's service worker it loads it, in
// Firefox's background page the manifest runs worker.js right after it. It
// adds what the tests reach through the browser's automation:
//
//   messageListeners         the worker's chrome.runtime.onMessage listeners,
//                            so that a test can call them with a sender of
//                            its own making
//   keywordSuggestions(text) what the address-bar keyword's listeners of
//                            typed text suggest for text, as the browser
//                            would show them
//   sentToHost               every message the worker gave pathmere-host
//                            (a page's html as its htmlLength)
//   sentToHostFor(address)   the page messages of address in sentToHost
//   expectPage(address)      starts waiting for address's next capture;
//   pageOnDisk(address)      resolves ({onDiskAt}) once that capture is
//                            written: the host has answered a flush of the
//                            page's window sent after the page
//   openAfterLateCapture(window, text, address)
//                            sends the window's active tab to address with
//                            text's words to mark, as a search does, with a
//                            capture of the page it shows arriving between
//                            the two, as a late one does
'use strict';

const messageListeners = [];
const inputListeners = [];
const sentToHost = [];

// Keeps the listeners that worker.js adds to event, in kept, as it adds them.
function keepListeners(event, kept) {
  const add = event.addListener.bind(event);
  event.addListener = (listener) => {
    kept.push(listener);
    add(listener);
  };
}
// worker.js listens through globalThis.browser in Firefox, chrome in Chromium.
keepListeners((globalThis.browser ?? chrome).runtime.onMessage, messageListeners);
keepListeners((globalThis.browser ?? chrome).omnibox.onInputChanged, inputListeners);

// Resolves with the suggestions that the listeners give for text (the
// browser's suggest callback), or fails after 20 s.
function keywordSuggestions(text) {
  return new Promise((resolve, reject) => {
    const late = setTimeout(() => reject(new Error(`nothing suggested for ${text}`)), 20000);
    for (const listener of inputListeners) {
      listener(text, (suggestions) => {
        clearTimeout(late);
        resolve(suggestions);
      });
    }
  });
}

if (typeof importScripts === 'function') importScripts('worker.js');

const pageWaiters = new Map(); // address → resolvers waiting for its capture
const expectedPages = new Map(); // address → promise of its next capture written

// Once worker.js has run: at once where it was loaded above, else when the
// background page has run all its scripts.
function watchMessagesToHost() {
  const shippedToHost = toHost;
  // worker.js calls toHost through the global object, so this sees every
  // message the worker sends.
  self.toHost = (message, ...rest) => {
    // A page's text is kept as its length only: the tests send pages of many MiB.
    const { html, ...kept } = message;
    sentToHost.push(html === undefined ? kept : { ...kept, htmlLength: html.length });
    const sent = shippedToHost(message, ...rest);
    const waiters = message.type === 'page' && pageWaiters.get(message.url);
    if (waiters) {
      pageWaiters.delete(message.url);
      for (const resolve of waiters) resolve(message.window);
    }
    return sent;
  };
}
if (typeof importScripts === 'function') watchMessagesToHost();
else addEventListener('load', watchMessagesToHost);

function expectPage(address) {
  const written = new Promise((resolve) => {
    pageWaiters.set(address, [...(pageWaiters.get(address) || []), resolve]);
  }).then(async (window) => {
    await toHost({ type: 'flush', window }, true, true);
    return { onDiskAt: performance.timeOrigin + performance.now() };
  });
  expectedPages.set(address, written);
}

function pageOnDisk(address) {
  const written = expectedPages.get(address);
  expectedPages.delete(address);
  return written || Promise.reject(new Error(`nothing waits for ${address}`));
}

function sentToHostFor(address) {
  return sentToHost.filter((message) => message.type === 'page' && message.url === address);
}

async function openAfterLateCapture(windowId, text, address) {
  const [tab] = await api.tabs.query({ windowId, active: true });
  highlightNext.set(tab.id, { words: text, url: address });
  await capture({ title: 'late', html: '<p>late</p>' }, tab, tab.url);
  await api.tabs.update(tab.id, { url: address });
}
