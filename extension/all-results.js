// The results page: every stored page that holds the words, the best first
// (pathmere-host's ranked list), with its title, capture date and address,
// fifty at a time: the next fifty come as the end of the list scrolls into
// view, or with "More results". Filters: a site (the host and its
// subdomains) and a range of capture days (local time, both days included).
// The words and filters live in the page's address (?q=&site=&from=&to=), so
// a reload or a bookmark shows the same list. A click opens a page in this
// tab, Ctrl-click or a middle click in a new one; the service worker marks
// the words there.
'use strict';

const kStretch = 50;
const kPauseMs = 300;

const form = {
  words: document.getElementById('words'),
  site: document.getElementById('site'),
  since: document.getElementById('since'),
  until: document.getElementById('until'),
};
const list = document.getElementById('list');
const more = document.getElementById('more');
const summary = document.getElementById('summary');
const problem = document.getElementById('problem');

let windowId = 0;
let tabId = null;
let query = null;   // the query the list shows
let asked = 0;      // queries started; an answer to an older one is dropped
let shown = 0;      // pages listed
let matched = 0;    // pages that hold the words and pass the filters
let loading = false;
let timer = null;

// Seconds since 1970 of the start of a day given as YYYY-MM-DD (local
// time), days later; 0 for no day.
function dayStart(value, days = 0) {
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!parts) return 0;
  return Math.floor(new Date(Number(parts[1]), Number(parts[2]) - 1,
                             Number(parts[3]) + days).getTime() / 1000);
}

// The host of what was typed as the site: an address or a host name.
function siteOf(text) {
  const typed = text.trim().toLowerCase();
  if (!typed) return '';
  const host = typed.replace(/^[a-z][a-z0-9+.-]*:\/\//, '').split(/[/?#:]/)[0];
  return host.replace(/^\.+|\.+$/g, '');
}

function queryOfForm() {
  return {
    text: form.words.value.slice(0, 300),
    site: siteOf(form.site.value),
    since: dayStart(form.since.value),
    until: dayStart(form.until.value, 1),
  };
}

// Keeps the form in the page's address.
function rememberForm() {
  const params = new URLSearchParams();
  for (const [key, field] of [['q', form.words], ['site', form.site], ['from', form.since],
                              ['to', form.until]])
    if (field.value) params.set(key, field.value);
  history.replaceState(null, '', '?' + params.toString());
}

function fillForm() {
  const params = new URLSearchParams(location.search);
  form.words.value = params.get('q') || '';
  form.site.value = params.get('site') || '';
  form.since.value = params.get('from') || '';
  form.until.value = params.get('to') || '';
}

function say(text) { summary.textContent = text; }

function showProblem(text) {
  problem.textContent = text;
  problem.hidden = false;
}

function item(page, rank) {
  const entry = document.createElement('li');
  entry.value = rank;
  const line = document.createElement('div');
  line.className = 'line';
  const link = document.createElement('a');
  link.href = page.address;
  link.textContent = page.title || shortAddress(page.address, 100);
  link.title = page.address;
  const date = document.createElement('span');
  date.className = 'date';
  date.textContent = dateText(page.captured);
  line.append(link, date);
  const address = document.createElement('span');
  address.className = 'address';
  address.textContent = shortAddress(page.address, 110);
  entry.append(line, address);
  const open = async (newTab) => {
    const reply = await api.runtime.sendMessage({
      kind: 'open', window: windowId, tab: newTab ? undefined : tabId, url: page.address,
      text: query.text, newTab,
    });
    if (!reply || !reply.ok) showProblem('The page could not be opened: ' + (reply ? reply.error : 'no answer'));
  };
  link.addEventListener('click', (event) => {
    event.preventDefault();
    open(event.ctrlKey || event.metaKey || event.shiftKey);
  });
  link.addEventListener('auxclick', (event) => {
    if (event.button !== 1) return;
    event.preventDefault();
    open(true);
  });
  return entry;
}

// Asks for the next stretch of the list that query shows.
async function loadMore() {
  if (loading || !query || shown >= matched && shown > 0) return;
  loading = true;
  const number = asked;
  let reply;
  try {
    reply = await api.runtime.sendMessage(Object.assign(
      { kind: 'find', window: windowId, offset: shown, limit: kStretch }, query));
  } catch (error) {
    reply = { ok: false, error: String(error.message || error) };
  }
  if (number !== asked) return;  // the list was started again meanwhile
  loading = false;
  if (!reply || !reply.ok) {
    showProblem('Pathmere is not available: ' + (reply ? reply.error : 'no answer'));
    return;
  }
  problem.hidden = true;
  const pages = reply.answer.results || [];
  matched = reply.answer.matched;
  list.append(...pages.map((page, index) => item(page, shown + index + 1)));
  shown += pages.length;
  say(matched === 0 ? 'No page holds all of these words'
                    : `${matched} ${matched === 1 ? 'page holds' : 'pages hold'} these words`);
  more.hidden = shown >= matched || pages.length === 0;
  // A short list leaves the end in view: the observer sees no change then.
  if (!more.hidden && isInView(more)) loadMore();
}

function isInView(element) {
  const box = element.getBoundingClientRect();
  return box.top < innerHeight && box.bottom > 0;
}

// Starts the list again for what the form holds.
function search() {
  clearTimeout(timer);
  rememberForm();
  asked += 1;
  loading = false;
  shown = 0;
  matched = 0;
  list.replaceChildren();
  more.hidden = true;
  query = queryOfForm();
  if (!/\p{L}/u.test(query.text)) {
    query = null;
    say('Type the words to look for');
    return;
  }
  loadMore();
}

function searchSoon() {
  clearTimeout(timer);
  timer = setTimeout(search, kPauseMs);
}

document.getElementById('query').addEventListener('submit', (event) => {
  event.preventDefault();
  search();
});
form.words.addEventListener('input', searchSoon);
form.site.addEventListener('input', searchSoon);
form.since.addEventListener('change', search);
form.until.addEventListener('change', search);
more.addEventListener('click', loadMore);
new IntersectionObserver((entries) => {
  if (entries.some((entry) => entry.isIntersecting)) loadMore();
}).observe(more);

fillForm();
Promise.all([api.windows.getCurrent(), api.tabs.getCurrent()]).then(([window, tab]) => {
  windowId = window.id;
  tabId = tab ? tab.id : null;
  document.body.dataset.ready = 'true';
  search();
});
