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
  importScripts('api.js', 'exclusions.js', 'fold-table.js', 'highlight.js', 'addresses.js', 'omnibox.js');
}

const kHostName = 'com.pathmere.host';
const kForgetButton = 103; // the toolbar's "Forget Page and goto Next Page with these words"
const kOwnOrigin = api.runtime.getURL('');

let port = null;
let nextId = 1;
const pending = new Map();     // request id → {message, resolve, reject, resend}
const searchText = new Map();  // window → the toolbar's text, as the host shows it
// tab → {words, url}: the words to mark on the page at url once the tab has
// loaded it. A page the tab loads before it (the one it showed, captured
// late) leaves them waiting.
const highlightNext = new Map();
const capturedTabs = new Map();  // tab → the address of the page it loaded last
const navigations = new Map(); // window → {count, address}: the host's navigations of its tab

// Pages posted to the host and not yet known to be written. A page is kept
// until the host's `flushed` answer to a flush of its window sent after it
// says that no page was left unsaved (notSaved 0): then every page of that
// window posted before the flush is on disk. A flush follows every page a
// moment later. When the answer counts pages not saved (a full disk, a
// read-only data folder), the window's pages are kept, the toolbar button's
// badge and the status page say so, and they are sent again after a pause
// that grows while the failure lasts. When the host ends, every kept page
// goes again to the next host, followed by a flush. At most 64 pages and
// 64 million characters are kept; a page pushed out unconfirmed is counted
// as lost and shown so, never dropped silently.
const kUnconfirmedPages = 64;
const kUnconfirmedChars = 64 * 1024 * 1024;
const kFlushDelayMs = 200;
const kRetryDelaysMs = [2000, 10000, 30000, 60000];
const kFailureKey = 'captureFailure';
// Each kept page: {message, chars, sentBefore}. A flush confirms it only if
// the flush's id is at least sentBefore, the next id when the page was last
// posted: a flush made after that. A page of a round that failed must be
// posted again before a flush can confirm it (sentBefore Infinity).
let unconfirmed = [];            // the oldest first
const flushTimers = new Map();   // window → the timer of its next flush
let retryTimer = null;
let retries = 0;                 // failed rounds in a row
let failure = { notSaved: 0, lost: 0 };
let hostAnswered = false;        // the current host has answered something
let endsWithoutAnswer = 0;       // hosts in a row that ended without answering

function keepUnconfirmed(message) {
  unconfirmed.push({ message, chars: message.html.length + message.title.length,
                     sentBefore: nextId });
  let chars = unconfirmed.reduce((sum, page) => sum + page.chars, 0);
  while (unconfirmed.length > 1 &&
         (unconfirmed.length > kUnconfirmedPages || chars > kUnconfirmedChars)) {
    chars -= unconfirmed.shift().chars;
    failure.lost += 1;
  }
  if (failure.lost) showFailure();
}

// The failure on the toolbar button and, through session storage, on the
// status page; cleared once every kept page is confirmed.
function showFailure() {
  const waiting = unconfirmed.length;
  const saying = failure.notSaved || failure.lost
    ? `Pathmere: ${failure.notSaved} pages not saved` +
      (failure.lost ? `, ${failure.lost} lost` : '') +
      (waiting ? `; ${waiting} kept to send again` : '')
    : 'Pathmere';
  const bad = !!(failure.notSaved || failure.lost);
  api.action.setBadgeText({ text: bad ? '!' : '' }).catch(() => {});
  if (bad) api.action.setBadgeBackgroundColor({ color: '#b3261e' }).catch(() => {});
  api.action.setTitle({ title: saying }).catch(() => {});
  const state = bad ? { notSaved: failure.notSaved, lost: failure.lost, waiting, at: Date.now() }
                    : null;
  const stored = state ? api.storage.session.set({ [kFailureKey]: state })
                       : api.storage.session.remove(kFailureKey);
  stored.catch(() => {});
}

function scheduleFlush(window) {
  if (flushTimers.has(window)) return;
  flushTimers.set(window, setTimeout(() => {
    flushTimers.delete(window);
    toHost({ type: 'flush', window }, true, true).catch(() => {});
  }, kFlushDelayMs));
}

// A flushed answer, to any flush of the window (each answer counts the
// pages not saved since the window's previous answer): the window's pages
// posted before the flush are written, or some of them (of which, the host
// cannot tell) are not.
function confirmPages(answer) {
  if (!answer || answer.type !== 'flushed' || !Number.isInteger(answer.id)) return;
  const covers = (page) => page.message.window === answer.window && page.sentBefore <= answer.id;
  if (answer.notSaved > 0) {
    for (const page of unconfirmed) {
      if (!covers(page)) continue;
      page.sentBefore = Infinity;
      page.failed = true;
    }
    failure.notSaved = answer.notSaved;  // of the latest round
    showFailure();
    scheduleRetry();
    return;
  }
  unconfirmed = unconfirmed.filter((page) => !covers(page));
  if (!unconfirmed.some((page) => page.failed) && (failure.notSaved || failure.lost)) {
    failure = { notSaved: 0, lost: 0 };
    retries = 0;
    showFailure();
  }
}

// Sends every kept page again, after a pause that grows with each round
// that did not end the failure.
function scheduleRetry() {
  if (retryTimer) return;
  const delay = kRetryDelaysMs[Math.min(retries, kRetryDelaysMs.length - 1)];
  retries += 1;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    sendKeptPages();
  }, delay);
}

function sendKeptPages() {
  const windows = new Set();
  for (const page of unconfirmed) {
    page.sentBefore = nextId;
    post(page.message, null, false);
    windows.add(page.message.window);
  }
  for (const window of windows) scheduleFlush(window);
}

function connect() {
  if (port) return port;
  hostAnswered = false;
  port = api.runtime.connectNative(kHostName);
  port.onMessage.addListener(fromHost);
  port.onDisconnect.addListener(hostEnded);
  return port;
}

// The host ended. Requests that are safe to repeat, and the pages not yet
// confirmed, are sent to a new host; anything else fails. A host that keeps
// ending without a word (not installed, cannot start) is not started again
// at once: the kept pages wait for the next round of scheduleRetry.
// Firefox tells why on the port, Chromium in runtime.lastError.
function hostEnded(ended) {
  const error = (ended && ended.error) || api.runtime.lastError;
  const reason = error ? error.message : 'host ended';
  port = null;
  endsWithoutAnswer = hostAnswered ? 0 : endsWithoutAnswer + 1;
  const startAgain = endsWithoutAnswer < 3;
  const again = [];
  for (const [id, waiter] of pending) {
    if (waiter.resend && startAgain) again.push(waiter);
    else waiter.reject(new Error(reason));
    pending.delete(id);
  }
  if (!startAgain) {
    if (unconfirmed.length) scheduleRetry();
    return;
  }
  if (unconfirmed.length) sendKeptPages();
  for (const waiter of again) post(waiter.message, waiter, false);
}

// Posts message on the port; a failure to post counts as the host ending.
// A new page is kept until confirmed written (keepUnconfirmed).
function post(message, waiter, resend) {
  if (waiter) {
    waiter.resend = resend;
    pending.set(message.id, waiter);
  } else if (message.type === 'page' && resend) {
    keepUnconfirmed(message);
  }
  try {
    connect().postMessage(message);
  } catch (error) {
    pending.delete(message.id);
    port = null;
    if (waiter) waiter.reject(error);
    else if (message.type === 'page') scheduleRetry();
  }
}

// Sends message to the host; with answer, resolves with the host's answer.
// A request marked idempotent is sent again if the host dies under it.
function toHost(message, answer, idempotent = false) {
  message = Object.assign({ id: nextId++ }, message);
  if (!answer) {
    post(message, null, true);
    if (message.type === 'page') scheduleFlush(message.window);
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
  hostAnswered = true;
  if (message.type === 'flushed') confirmPages(message);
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
  else if (searchText.get(window)) highlightNext.set(tab, { words: searchText.get(window), url });
  api.tabs.update(tab, { url }).catch(() => {});
}

function stopTab({ tab }) {
  if (!Number.isInteger(tab) || tab < 0) return;
  api.scripting.executeScript({ target: { tabId: tab }, func: () => window.stop() })
    .catch(() => {});
}

// Pages whose body was cut to the 8 MiB Pathmere keeps, for the status
// page: how many since the browser started, and the latest.
const kBodiesCutKey = 'bodiesCut';
async function noteBodyCut(url) {
  const count = ((await api.storage.session.get(kBodiesCutKey))[kBodiesCutKey] || { count: 0 }).count;
  await api.storage.session.set({ [kBodiesCutKey]: { count: count + 1, latest: url } });
}

// The address is the one the browser gives for the sending document, not
// one the page could choose.
async function capture(message, tab, url) {
  if (tab.incognito || typeof url !== 'string' || !url) return;
  capturedTabs.set(tab.id, url);
  markFoundWords(tab.id, url);
  if (await isExcluded(url)) return;
  toHost({
    type: 'page', window: tab.windowId, tab: tab.id, url,
    title: String(message.title || ''), html: String(message.html || ''),
  }, false);
  if (message.cut === true) noteBodyCut(url).catch(() => {});
}

// Marks the words that sent the tab to the page it has just loaded. The
// page says which runs of its text (and of the words) need the host's
// transliteration; they are folded by the host and the page is marked with
// them. Without the host the page is still marked where no run needs it.
function markFoundWords(tabId, url) {
  const waiting = highlightNext.get(tabId);
  if (!waiting || !sameDocument(waiting.url, url)) return;
  highlightNext.delete(tabId);
  markWithFolds(tabId, waiting.words).catch(() => {});
}

// Whether two addresses name one document (the fragment aside).
function sameDocument(one, other) {
  try {
    const [a, b] = [new URL(one), new URL(other)];
    a.hash = '';
    b.hash = '';
    return a.href === b.href;
  } catch (_) {
    return false;
  }
}

const kFoldBatchTexts = 4096;        // the host's limits of one fold request
const kFoldBatchBytes = 128 * 1024;

async function markWithFolds(tabId, words) {
  const transliterated = {};
  for (let round = 0; ; ++round) {
    const final = round === 2;
    const [{ result } = {}] = await api.scripting.executeScript({
      target: { tabId }, func: markWords, args: [words, kWordFold, transliterated, final] });
    if (final || !result || !Array.isArray(result.missing)) return;
    try {
      Object.assign(transliterated, await foldByHost(result.missing));
    } catch (error) {
      console.warn('pathmere-host could not fold the page\'s words:', error.message);
      round = 1;  // marks what needs no transliteration
    }
  }
}

// The host's folds of texts, as {text: folded}, in requests within its limits.
async function foldByHost(texts) {
  const folds = {};
  const encoder = new TextEncoder();
  for (let first = 0; first < texts.length;) {
    let bytes = 0;
    let end = first;
    while (end < texts.length && end - first < kFoldBatchTexts) {
      const size = encoder.encode(texts[end]).length;
      if (size > kFoldBatchBytes) { ++end; continue; }  // too long for any request: stays unfolded
      if (bytes + size > kFoldBatchBytes) break;
      bytes += size;
      ++end;
    }
    const batch = texts.slice(first, end).filter((text) => encoder.encode(text).length <= kFoldBatchBytes);
    first = end;
    if (!batch.length) continue;
    const answer = await toHost({ type: 'fold', texts: batch }, true, true);
    batch.forEach((text, k) => { folds[text] = String(answer.texts[k] ?? '?'); });
  }
  return folds;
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
  const words = typeof text === 'string' && text ? text : null;
  const target = newTab ? -1 : Number.isInteger(tab) ? tab : (await activeTab(windowId)).tab;
  if (target >= 0) {
    // The words wait for the tab before it is sent on: its page may load and
    // be captured before the browser's answer to the update comes back.
    if (words) highlightNext.set(target, { words, url });
    try {
      await api.tabs.update(target, { url });
    } catch (error) {
      highlightNext.delete(target);
      throw error;
    }
    return { tab: target };
  }
  const opened = await api.tabs.create({ windowId, url, active: newTab ? active === true : true });
  if (words) {
    highlightNext.set(opened.id, { words, url });
    // A new tab's page captured before its id was known is marked now.
    if (capturedTabs.has(opened.id)) markFoundWords(opened.id, capturedTabs.get(opened.id));
  }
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
  capturedTabs.delete(tab);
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
