// The address-bar keyword "pm": while words are typed after it, the best
// pages that hold them are offered as suggestions (title and address);
// Return opens the chosen suggestion, or else the best page, and marks the
// words there. When no page holds the words, the results page says so.
// Loaded into the background before worker.js, whose find and openFound it
// calls.
'use strict';

const kSuggested = 6;
// Chromium reads a suggestion's description as XML (<url>, <dim>, entities
// for & < > " '); Firefox shows it as plain text.
const kMarkupSuggestions = typeof api.runtime.getBrowserInfo !== 'function';
const suggestedBy = new Map(); // address suggested → the words it was suggested for
let suggestionsAsked = 0;

function xmlText(text) {
  return text.replace(/[&<>"']/g, (c) =>
    ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);
}

// A page of the ranked list as a suggestion: its address to open, its title
// and shortened address to show.
function suggestionOf(page) {
  const title = (page.title || shortAddress(page.address, 80)).slice(0, 200);
  const address = shortAddress(page.address, 80);
  const description = kMarkupSuggestions
    ? `${xmlText(title)} <dim>\u2014</dim> <url>${xmlText(address)}</url>`
    : `${title} \u2014 ${address}`;
  return { content: page.address, description };
}

// The best pages for text, given to suggest; an answer that comes after a
// later text's question is dropped.
async function suggestPages(text, suggest) {
  const number = ++suggestionsAsked;
  if (!/\p{L}/u.test(text)) {
    suggest([]);
    return [];
  }
  const window = await api.windows.getLastFocused().catch(() => null);
  let pages = [];
  try {
    const answer = await find({ window: window ? window.id : 0, text, limit: kSuggested });
    pages = answer.results || [];
  } catch (error) {
    console.warn('pathmere:', error.message);
  }
  if (number !== suggestionsAsked) return [];
  const suggestions = pages.map(suggestionOf);
  suggestedBy.clear();
  for (const page of pages) suggestedBy.set(page.address, text);
  suggest(suggestions);
  return suggestions;
}

// Return after the keyword, in windowId: text is a chosen suggestion's
// address or the typed words. Resolves with the address opened.
async function runKeywordSearch(text, windowId, disposition = 'currentTab') {
  text = String(text).slice(0, 300);
  const words = suggestedBy.get(text) ?? text;
  const answer = await find({ window: windowId, text: words, limit: 1, remember: true });
  const best = (answer.results || [])[0];
  const url = suggestedBy.has(text) ? text : best && best.address;
  const newTab = disposition !== 'currentTab';
  const active = disposition !== 'newBackgroundTab';
  if (!url) {
    const listed = api.runtime.getURL('all-results.html') + '?' + new URLSearchParams({ q: words });
    if (newTab) await api.tabs.create({ windowId, url: listed, active });
    else await api.tabs.update((await activeTab(windowId)).tab, { url: listed });
    return listed;
  }
  await openFound({ window: windowId, url, text: words, newTab, active });
  return url;
}

async function keywordEntered(text, disposition) {
  const window = await api.windows.getLastFocused();
  if (!window || window.incognito) return;
  runKeywordSearch(text, window.id, disposition).catch((error) => console.warn('pathmere:', error.message));
}
