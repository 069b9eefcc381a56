// The status page: what Pathmere keeps (pages, storage, data folder, the
// oldest and newest page, search time), its settings, the remembered search
// terms and the never-capture list; the dictionaries' report under Details.
// It calls Pathmere's scripting object Kiv in pathmere-host by method name,
// and asks the host for the store's summary, through the extension's
// service worker. Every text that comes
// from the store reaches the page as text, except the status report, which is
// HTML: it is rebuilt from an allow-list of the elements it uses, without any
// attribute, so nothing from the store becomes markup unescaped.
'use strict';

const $ = (id) => document.getElementById(id);
let windowId = null;
let session = Date.now() * 1000 + Math.floor(Math.random() * 1000);

// One call on Kiv; resolves with its result (a number, a text or null).
async function kiv(method, ...args) {
  const reply = await api.runtime.sendMessage({
    kind: 'kiv', window: windowId, session, method, arguments: args,
  });
  if (!reply || !reply.ok) throw new Error(reply ? reply.error : 'no answer from Pathmere');
  return reply.answer.result;
}

// The elements the status report uses, and nothing else; no attributes.
const kReportElements = new Set(['TABLE', 'THEAD', 'TBODY', 'TR', 'TH', 'TD', 'BR', 'H3', 'B',
                                 'I', 'P']);

// Elements that go with their text; in SVG and MathML a tag name keeps its case.
const kDroppedWithText = new Set(['SCRIPT', 'STYLE', 'TEMPLATE']);

function sanitizedReport(html) {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const copy = (from, to) => {
    for (const node of from.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        to.appendChild(document.createTextNode(node.data));
      } else if (node.nodeType === Node.ELEMENT_NODE) {
        if (kReportElements.has(node.tagName)) {
          const element = document.createElement(node.tagName.toLowerCase());
          copy(node, element);
          to.appendChild(element);
        } else if (!kDroppedWithText.has(node.tagName.toUpperCase())) {
          copy(node, to);  // the element goes, its text stays
        }
      }
    }
  };
  const fragment = document.createDocumentFragment();
  copy(parsed.body, fragment);
  return fragment;
}

// A size in bytes for a reader: "812 bytes", "3.4 KB", "12.9 MB".
function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

function dayText(seconds) {
  if (!seconds) return 'none kept';
  return new Date(seconds * 1000).toLocaleString(undefined,
    { year: 'numeric', month: 'long', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

// What the host tells of the store: its folder, bytes and capture span.
async function storeSummary() {
  const reply = await api.runtime.sendMessage({ kind: 'summary', window: windowId });
  if (!reply || !reply.ok) throw new Error(reply ? reply.error : 'no answer from Pathmere');
  return reply.answer;
}

// The timing text's first line in the figures; its further lines (with the
// StatusReport setting's long form) go under Details.
function showTiming(html) {
  const [first, ...rest] = html.split(/<br\s*\/?>/i);
  $('timing').replaceChildren(sanitizedReport(first));
  $('timing-details').replaceChildren(sanitizedReport(rest.join('<br>')));
}

async function showFigures() {
  const pages = await kiv('get_page_cache_count');
  const summary = await storeSummary();
  $('pages').textContent = String(pages);
  $('storage').textContent = sizeText(summary.bytes) +
    (pages > 0 ? ` (${sizeText(Math.round(summary.bytes / pages))} a page)` : '');
  $('folder').textContent = summary.dataFolder;
  $('version').textContent = await kiv('get_version');
  $('oldest').textContent = dayText(summary.oldestCapture);
  $('newest').textContent = dayText(summary.newestCapture);
  showTiming(await kiv('get_average_search_time'));
  $('days').value = await kiv('get_cache_days');
  $('terms').value = await kiv('get_cache_terms');
}

async function showTerms() {
  // A new Kiv object each time: an object keeps the terms it has listed.
  session += 1;
  const count = await kiv('get_search_cache_count');
  const list = $('term-list');
  list.replaceChildren();
  for (let index = 0; index < count; index += 1) {
    const term = await kiv('get_search_cache_term', index);
    const item = document.createElement('li');
    const text = document.createElement('span');
    text.className = 'term';
    text.textContent = term;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Delete';
    remove.addEventListener('click', () => run(async () => {
      await kiv('delete_search_term', term);
      await showTerms();
    }));
    item.append(text, remove);
    list.appendChild(item);
  }
  $('no-terms').hidden = count > 0;
}

// The check columns of the dictionaries' table readable: the "blank" cell
// holds the page-name file and the count of pages it has no name for
// ("/10_u0.ini 0"), shown as two cells, each check column with a plain header.
const kCheckHeaders = ['Page-name file', 'Pages without name', 'Numbers only in words',
                       'Pages without words'];

function splitCheckColumns(report) {
  for (const table of report.querySelectorAll('table')) {
    const headers = [...table.querySelectorAll('tr:first-child th')];
    const blank = headers.findIndex((header) => header.textContent === 'blank');
    if (blank < 0) continue;
    headers.slice(blank, blank + 3).forEach((header) => header.remove());
    const row = table.querySelector('tr:first-child');
    for (const text of kCheckHeaders) {
      const header = document.createElement('th');
      header.textContent = text;
      row.appendChild(header);
    }
    for (const cell of table.querySelectorAll(`tr:not(:first-child) td:nth-child(${blank + 1})`)) {
      const text = cell.textContent;
      const space = text.lastIndexOf(' ');
      if (space < 0) continue;
      const count = document.createElement('td');
      count.textContent = text.slice(space + 1);
      cell.textContent = text.slice(0, space);
      cell.after(count);
    }
  }
  return report;
}

// Details is shown only when the report or the timing has something in it.
async function showReport() {
  const report = splitCheckColumns(sanitizedReport(await kiv('GetStatus')));
  $('report').replaceChildren(report);
  $('details').hidden = !$('report').textContent.trim() && !$('timing-details').textContent.trim();
}

async function showExclusions() {
  $('excluded').value = (await loadExclusions()).join('\n');
}

// Pages the host could not save (a full disk, a read-only data folder), as
// the service worker keeps them in session storage: shown while they last.
function captureFailureText(state) {
  if (!state) return '';
  let text = '';
  if (state.notSaved)
    text += `${state.notSaved} ${state.notSaved === 1 ? 'page' : 'pages'} could not be saved ` +
            '(is the disk full, or the data folder read-only?). ';
  if (state.lost)
    text += `${state.lost} ${state.lost === 1 ? 'page was' : 'pages were'} lost: too many waited to be saved. `;
  if (state.waiting)
    text += `Pathmere keeps ${state.waiting} ${state.waiting === 1 ? 'page' : 'pages'} and sends them again.`;
  return text.trim();
}

// Pages whose body was longer than the 8 MiB Pathmere keeps (the content
// script cut it), since the browser started.
async function showBodiesCut() {
  const cut = (await api.storage.session.get('bodiesCut')).bodiesCut;
  $('bodies-cut').textContent = cut
    ? `${cut.count} since the browser started: only the first 8 MiB of a page's text are kept ` +
      `(the latest: ${cut.latest})`
    : 'none';
}

async function showCaptureFailure() {
  const state = (await api.storage.session.get('captureFailure')).captureFailure;
  $('capture-failure').textContent = captureFailureText(state);
  $('capture-failure').hidden = !state;
}

api.storage.onChanged.addListener((changes, area) => {
  if (area === 'session' && 'captureFailure' in changes) showCaptureFailure().catch(() => {});
});

async function showAll() {
  await showCaptureFailure();
  await showBodiesCut();
  await showFigures();
  await showTerms();
  await showReport();
  await showExclusions();
  document.body.dataset.ready = 'true';
}

function run(work) {
  return work().then(() => { $('problem').hidden = true; }, (error) => {
    $('problem').textContent = 'Pathmere is not available: ' + error.message;
    $('problem').hidden = false;
  });
}

// Sets a number through Kiv, reads it back and says what is now in force:
// the confirmation comes from the value read back, not the value sent.
function numberSetting(name, confirmation, after = async () => {}) {
  $(`${name}-form`).addEventListener('submit', (event) => {
    event.preventDefault();
    const saved = $(`${name}-saved`);
    saved.textContent = '';
    run(async () => {
      await kiv(`set_cache_${name}`, Number($(name).value));
      const value = await kiv(`get_cache_${name}`);
      $(name).value = value;
      await after();
      saved.textContent = confirmation(value);
    });
  });
}

numberSetting('days', (days) => `Saved: pages are kept for ${days} ${days === 1 ? 'day' : 'days'}.`);
numberSetting('terms', (terms) =>
  `Saved: up to ${terms} search ${terms === 1 ? 'term is' : 'terms are'} remembered.`, showTerms);

$('excluded-form').addEventListener('submit', (event) => {
  event.preventDefault();
  run(async () => {
    $('excluded-saved').textContent = '';
    const kept = await saveExclusions($('excluded').value);
    $('excluded').value = kept.join('\n');
    $('excluded-saved').textContent = `Saved: ${kept.length} ${kept.length === 1 ? 'entry' : 'entries'}.`;
  });
});

$('clear').addEventListener('click', () => {
  if (!window.confirm('Remove every stored page? Pathmere will forget all pages it has captured.'))
    return;
  run(async () => {
    await kiv('clear_page_cache');
    await showFigures();
    await showReport();
  });
});

api.windows.getCurrent().then((current) => {
  windowId = current.id;
  return run(showAll);
});
