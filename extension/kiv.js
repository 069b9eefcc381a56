// The status page: calls Pathmere's scripting object Kiv in pathmere-host by
// method name, through the extension's service worker. Every text that comes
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

async function showFigures() {
  $('version').textContent = await kiv('get_version');
  $('pages').textContent = String(await kiv('get_page_cache_count'));
  $('data-folder').textContent = await kiv('data_folder');
  $('timing').replaceChildren(sanitizedReport(await kiv('get_average_search_time')));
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

async function showReport() {
  $('report').replaceChildren(sanitizedReport(await kiv('GetStatus')));
}

async function showExclusions() {
  $('excluded').value = (await loadExclusions()).join('\n');
}

async function showAll() {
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

$('days-form').addEventListener('submit', (event) => {
  event.preventDefault();
  run(async () => {
    await kiv('set_cache_days', Number($('days').value));
    await showFigures();
  });
});

$('terms-form').addEventListener('submit', (event) => {
  event.preventDefault();
  run(async () => {
    await kiv('set_cache_terms', Number($('terms').value));
    await showFigures();
  });
});

$('excluded-form').addEventListener('submit', (event) => {
  event.preventDefault();
  run(async () => {
    $('excluded').value = (await saveExclusions($('excluded').value)).join('\n');
    $('excluded-saved').hidden = false;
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
