// Pathmere's service worker: the only way between the browser and
// pathmere-host. It keeps one native-messaging port to the host (opened on
// demand, opened again after the host ended), hands it the pages that
// content scripts capture, the calls of Pathmere's own pages (the toolbar
// popup and the status page kiv.htm) and the address-bar keyword, and
// carries out what the host asks of a tab (navigate, stop).
//
// Who may ask what: a content script may only hand over its own top-level
// document (kind "capture"); everything else is taken from Pathmere's own
// extension pages alone. Pages of incognito windows and of excluded sites
// are never captured.
'use strict';

// Chromium runs this file as a service worker, which loads the others here;
// Firefox as a background page that the manifest gives all of them in order.
if (typeof importScripts === 'function') {
  importScripts('api.js', 'exclusions.js', 'highlight.js', 'addresses.js', 'omnibox.js');
}

const kHostName = 'com.pathmere.host';
const kForgetButton = 103; // the toolbar's "Forget Page and goto Next Page with these words"
const kOwnOrigin = api.runtime.getURL('');

let port = null;
let nextId = 1;
const pending = new Map();     // request id → {message, resolve, reject, resend}
const searchText = new Map();  // window → the toolbar's text, as the host shows it
const highlightNext = new Map(); // tab → words to mark on its next loaded page
const navigations = new Map(); // window → {count, address}: the host's navigations of its tab

// Pages posted to the host that it has not yet shown it read. The host reads
// its messages in order, so an answer to request N shows it read every
// message before N. When a host dies, the browser tells the worker a moment
// later; a page posted in that gap would be lost, so the pages still
// unconfirmed then go once more to the next host. Only the newest are kept:
// at most 32 pages posted in the last 10 seconds (a host that lives that
// long has read them), with at most 32 million characters of page text.
const kUnconfirmedPages = 32;
const kUnconfirmedMs = 10000;
const kUnconfirmedChars = 32 * 1024 * 1024;
let unconfirmed = [];

function keepUnconfirmed(message, resend) {
  const now = Date.now();
  unconfirmed.push({ message, resend, at: now, chars: message.html.length + message.title.length });
  unconfirmed = unconfirmed.filter((page) => now - page.at < kUnconfirmedMs);
  let chars = unconfirmed.reduce((sum, page) => sum + page.chars, 0);
  while (unconfirmed.length > 1 &&
         (unconfirmed.length > kUnconfirmedPages || chars > kUnconfirmedChars))
    chars -= unconfirmed.shift().chars;
}

function connect() {
  if (port) return port;
  port = api.runtime.connectNative(kHostName);
  port.onMessage.addListener(fromHost);
  port.onDisconnect.addListener(hostEnded);
  return port;
}

// The host ended. Requests that are safe to repeat, and pages not yet
// confirmed, are sent once to a new host; anything else fails.
// Firefox tells why on the port, Chromium in runtime.lastError.
function hostEnded(ended) {
  const error = (ended && ended.error) || api.runtime.lastError;
  const reason = error ? error.message : 'host ended';
  port = null;
  const again = [];
  for (const [id, waiter] of pending) {
    if (waiter.resend) again.push(waiter);
    else waiter.reject(new Error(reason));
    pending.delete(id);
  }
  const pages = unconfirmed.filter((page) => page.resend);
  unconfirmed = [];
  for (const page of pages) post(Object.assign({}, page.message), false, false);
  for (const waiter of again) post(waiter.message, waiter, false);
}

// Posts message on the port; a failure to post counts as the host ending.
function post(message, waiter, resend) {
  if (waiter) {
    waiter.resend = resend;
    pending.set(message.id, waiter);
  } else if (message.type === 'page') {
    keepUnconfirmed(message, resend);
  }
  try {
    connect().postMessage(message);
  } catch (error) {
    pending.delete(message.id);
    port = null;
    if (waiter) waiter.reject(error);
  }
}

// Sends message to the host; with answer, resolves with the host's answer.
// A request marked idempotent is sent again if the host dies under it.
function toHost(message, answer, idempotent = false) {
  message = Object.assign({ id: nextId++ }, message);
  if (!answer) {
    post(message, null, true);
    return Promise.resolve(null);
  }
  return new Promise((resolve, reject) => {
    post(message, { message, resolve, reject }, idempotent);
  });
}

function fromHost(message) {
  if (!message || typeof message !== 'object') return;
  if (message.type === 'navigate') return navigateTab(message);
  if (message.type === 'stop') return stopTab(message);
  if (message.type === 'toolbar' && Number.isInteger(message.window))
    searchText.set(message.window, String(message.text || ''));
  if (Number.isInteger(message.id))
    unconfirmed = unconfirmed.filter((page) => page.message.id > message.id);
  const waiter = pending.get(message.id);
  if (waiter) {
    pending.delete(message.id);
    if (message.type === 'error') waiter.reject(new Error(message.error));
    else waiter.resolve(message);
  } else if (message.type === 'error') {
    console.warn('pathmere-host:', message.error);
  }
}

function navigateTab({ window, tab, url, statusPage }) {
  if (!Number.isInteger(tab) || tab < 0 || typeof url !== 'string') return;
  const count = (navigations.get(window) || { count: 0 }).count + 1;
  navigations.set(window, { count, address: statusPage ? null : url });
  if (statusPage) url = api.runtime.getURL('kiv.htm');
  else if (searchText.get(window)) highlightNext.set(tab, searchText.get(window));
  api.tabs.update(tab, { url }).catch(() => {});
}

function stopTab({ tab }) {
  if (!Number.isInteger(tab) || tab < 0) return;
  api.scripting.executeScript({ target: { tabId: tab }, func: () => window.stop() })
    .catch(() => {});
}

// The address is the one the browser gives for the sending document, not
// one the page could choose.
async function capture(message, tab, url) {
  if (tab.incognito || typeof url !== 'string' || !url) return;
  markFoundWords(tab.id);
  if (await isExcluded(url)) return;
  toHost({
    type: 'page', window: tab.windowId, tab: tab.id, url,
    title: String(message.title || ''), html: String(message.html || ''),
  }, false);
}

// Marks the words that sent the tab to the page it has just loaded.
function markFoundWords(tabId) {
  const words = highlightNext.get(tabId);
  if (!words) return;
  highlightNext.delete(tabId);
  api.scripting.executeScript({ target: { tabId }, func: markWords, args: [words] })
    .catch(() => {});
}

// The window's active tab, which the toolbar's commands act on.
async function activeTab(windowId) {
  const [tab] = await api.tabs.query({ active: true, windowId });
  return tab ? { tab: tab.id, url: tab.url || '' } : { tab: -1, url: '' };
}

async function toolbar(message) {
  const windowId = message.window;
  const target = await activeTab(windowId);
  const request = { type: 'toolbar', window: windowId, tab: target.tab, url: target.url,
                    action: message.action };
  for (const field of ['keyCode', 'text', 'selectionStart', 'selectionEnd', 'button'])
    if (field in message) request[field] = message[field];
  // The words a search started now will look for, before the host's answer.
  if (typeof message.text === 'string') searchText.set(windowId, message.text);
  const before = (navigations.get(windowId) || { count: 0 }).count;
  const answer = await toHost(request, true);
  // The host sends a navigation before its answer to the request that made it.
  const after = navigations.get(windowId);
  answer.found = after && after.count > before ? after.address : null;
  if (answer.found) await keepFoundLast(windowId, answer.found, answer.text);
  else if (message.action === 'click' && message.button === kForgetButton)
    await api.storage.session.remove(foundLastKey(windowId));
  return answer;
}

// The page that a search of the window's toolbar found last, and the words
// that found it: the page "Forget Page and goto Next Page with these words"
// removes while the words stay the same. Kept in session storage, which
// outlives the service worker.
const foundLastKey = (windowId) => `foundLast.${windowId}`;

function keepFoundLast(windowId, address, text) {
  return api.storage.session.set({ [foundLastKey(windowId)]: { address, text: String(text || '') } });
}

async function foundLast(message) {
  const key = foundLastKey(message.window);
  const page = (await api.storage.session.get(key))[key];
  if (!page) return null;
  const tabs = await api.tabs.query({ windowId: message.window });
  const tab = tabs.find((candidate) => candidate.url === page.address);
  return Object.assign({ title: tab ? tab.title : '' }, page);
}

// A stretch of the ranked list of a text, for the popup's best matches, the
// results page and the address-bar keyword; site, since and until filter it.
function find(message) {
  const whole = (value, low, high, otherwise) =>
    (Number.isInteger(value) ? Math.min(Math.max(value, low), high) : otherwise);
  const request = { type: 'find', window: message.window, text: String(message.text || '').slice(0, 300),
                    offset: whole(message.offset, 0, 1000000, 0),
                    limit: whole(message.limit, 1, 1000, 10) };
  if (typeof message.site === 'string' && message.site) request.site = message.site.slice(0, 1000);
  for (const bound of ['since', 'until'])
    if (Number.isInteger(message[bound]) && message[bound] > 0) request[bound] = message[bound];
  if (message.remember === true) request.remember = true;
  return toHost(request, true, true);
}

// Opens a page of the ranked list that text found: in the given tab, the
// window's active tab, or a new tab (behind the others unless active); its
// words are marked once it has loaded. Only addresses Pathmere keeps are
// opened.
async function openFound({ window: windowId, tab, url, text, newTab, active }) {
  if (typeof url !== 'string' || !/^(https?:\/\/|file:\/\/\/)/i.test(url))
    throw new Error('not an address of a stored page');
  let opened;
  if (newTab) {
    opened = await api.tabs.create({ windowId, url, active: active === true });
  } else {
    const target = Number.isInteger(tab) ? tab : (await activeTab(windowId)).tab;
    opened = target >= 0 ? await api.tabs.update(target, { url })
                         : await api.tabs.create({ windowId, url });
  }
  if (typeof text === 'string' && text) highlightNext.set(opened.id, text);
  return { tab: opened.id };
}

// The store's data folder, bytes and capture span, for the status page.
function summary(message) {
  return toHost({ type: 'summary', window: message.window }, true, true);
}

function kiv(message) {
  return toHost({ type: 'kiv', window: message.window, session: message.session,
                  method: message.method, arguments: message.arguments || [] }, true);
}

function fromOwnPage(sender) {
  return sender.id === api.runtime.id && typeof sender.url === 'string' &&
         sender.url.startsWith(kOwnOrigin);
}

api.runtime.onMessage.addListener((message, sender, reply) => {
  if (!message || typeof message !== 'object') return false;
  if (!fromOwnPage(sender)) {
    // A content script: its own top-level document, and nothing else.
    if (message.kind === 'capture' && sender.tab && sender.frameId === 0)
      capture(message, sender.tab, sender.url);
    return false;
  }
  let work;
  if (message.kind === 'toolbar') work = toolbar(message);
  else if (message.kind === 'kiv') work = kiv(message);
  else if (message.kind === 'find') work = find(message);
  else if (message.kind === 'open') work = openFound(message);
  else if (message.kind === 'foundLast') work = foundLast(message);
  else if (message.kind === 'summary') work = summary(message);
  else return false;
  work.then((answer) => reply({ ok: true, answer }),
            (error) => reply({ ok: false, error: String(error.message || error) }));
  return true;
});

api.tabs.onRemoved.addListener((tab, info) => {
  highlightNext.delete(tab);
  if (port) toHost({ type: 'tabClosed', window: info.windowId, tab }, false);
});

api.windows.onRemoved.addListener((windowId) => {
  searchText.delete(windowId);
  navigations.delete(windowId);
  api.storage.session.remove(foundLastKey(windowId)).catch(() => {});
  if (port) toHost({ type: 'windowClosed', window: windowId }, false);
});

// The address-bar keyword "pm": the best pages for the words as
// suggestions while they are typed (omnibox.js); Return opens the chosen one,
// or the best.
api.omnibox.setDefaultSuggestion({ description: 'Open the best page with these words' });
api.omnibox.onInputChanged.addListener((text, suggest) => suggestPages(text, suggest));
api.omnibox.onInputEntered.addListener((text, disposition) => keywordEntered(text, disposition));
