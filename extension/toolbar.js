// The toolbar as the extension's action popup: the edit box and the three
// buttons of Pathmere's toolbar. The toolbar itself lives in pathmere-host,
// one per browser window: key-downs, text changes and button presses go
// there, and the box shows the text and selection the host answers with
// (completion from remembered search terms happens there too). So the
// search text and the search position survive closing the popup.
//
// Under the box, the best matches of the text (results.js). The popup says
// when a search found nothing or the box is empty, which page Forget would
// remove, and what to do when pathmere-host cannot be reached.
//
// Keys: Return runs "Next Page with these words" (or opens the match chosen
// with the arrow keys), Escape closes the popup (or the page's tab). The page may be opened with
// ?window=ID to act on another window's toolbar.
'use strict';

const kNextButton = 102;
const kForgetButton = 103;
const kReturnKey = 13;

const box = document.getElementById('search');
const problem = document.getElementById('problem');
const message = document.getElementById('message');
const forgetTarget = document.getElementById('forget-target');
let windowId = null;
let sent = 0;      // requests sent
let shown = 0;     // the latest request whose answer is shown
let foundLast = null; // {address, title, text}: the page Forget would remove
const allResults = document.getElementById('all-results');
const matches = new ResultList(document.getElementById('results'), allResults, () => windowId);

async function targetWindow() {
  const given = Number(new URLSearchParams(location.search).get('window'));
  if (Number.isInteger(given) && given > 0) return given;
  return (await api.windows.getCurrent()).id;
}

function show(answer) {
  if (!answer) return;
  box.value = answer.text;
  box.setSelectionRange(Math.min(answer.selectionStart, answer.selectionEnd),
                        Math.max(answer.selectionStart, answer.selectionEnd));
}

function paragraph(...parts) {
  const element = document.createElement('p');
  for (const part of parts) {
    if (typeof part === 'string') {
      element.append(part);
    } else {
      const code = document.createElement('code');
      code.textContent = part.code;
      element.append(code);
    }
  }
  return element;
}

// The problem as the browser gave it, and what to do about it when the
// browser cannot find pathmere-host: Chromium says "Specified native
// messaging host not found", Firefox "No such native application".
function showProblem(error) {
  const lines = [paragraph('Pathmere is not available: ' + error)];
  const install = () => paragraph('Install Pathmere: run ', { code: 'tools/install' },
                                  ' in its source folder, or install the Pathmere package.');
  if (/native messaging host not found/i.test(error)) {
    lines.push(
      install(),
      paragraph('A browser started with ', { code: '--user-data-dir' },
                ' looks for the host in that profile: copy ',
                { code: 'com.pathmere.host.json' }, ' from ',
                { code: '~/.config/chromium/NativeMessagingHosts' }, ' into the profile\'s ',
                { code: 'NativeMessagingHosts' }, ' folder, then reopen this popup.'));
  } else if (/no such native application/i.test(error)) {
    lines.push(
      install(),
      paragraph('Firefox looks for ', { code: 'com.pathmere.host.json' }, ' in ',
                { code: '~/.mozilla/native-messaging-hosts' }, ' (yours) and ',
                { code: '/usr/lib/mozilla/native-messaging-hosts' },
                ' (all users\'), then reopen this popup.'));
  }
  problem.replaceChildren(...lines);
  problem.hidden = false;
}

function say(text) { message.textContent = text; }

// Closes the popup; the toolbar page shown in a tab of its own (opened with
// ?window=ID) closes its tab, which its script could not close otherwise.
async function closeToolbar() {
  const tab = await api.tabs.getCurrent(); // none in a popup
  if (tab) await api.tabs.remove(tab.id);
  else window.close();
}

// Whether a request runs "Next Page" or "Forget Page": a button or Return.
function searches(request) {
  return (request.action === 'click' &&
          (request.button === kNextButton || request.button === kForgetButton)) ||
         (request.action === 'key' && request.keyCode === kReturnKey);
}

// Sends one toolbar request; shows the answer unless a later one was sent,
// or showAnswer is false. Resolves with the reply, or null when it failed.
async function send(request, showAnswer = true) {
  const number = ++sent;
  const reply = await api.runtime.sendMessage(Object.assign(
    { kind: 'toolbar', window: windowId }, request));
  if (!reply || !reply.ok) {
    showProblem(reply ? reply.error : 'no answer');
    return null;
  }
  problem.hidden = true;
  if (showAnswer && number === sent && number > shown) {
    shown = number;
    show(reply.answer);
  }
  if (searches(request)) {
    say(reply.answer.found ? '' : 'No page holds all of these words');
    await showForgetTarget();
  }
  return reply;
}

// Runs a search request unless the box holds no words.
function search(request, showAnswer) {
  if (!/\p{L}|\p{N}/u.test(box.value)) {
    say('Type some words first');
    box.focus();
    return Promise.resolve(null);
  }
  return send(request, showAnswer);
}

// The page Forget would remove: the page found last, while the box still
// holds the words that found it.
async function showForgetTarget() {
  const reply = await api.runtime.sendMessage({ kind: 'foundLast', window: windowId });
  foundLast = reply && reply.ok ? reply.answer : null;
  updateForgetTarget();
}

function updateForgetTarget() {
  const page = foundLast && foundLast.text === box.value ? foundLast : null;
  forgetTarget.textContent = page ? 'Forget removes: ' + (page.title || shortAddress(page.address))
                                  : '';
  forgetTarget.title = page ? page.address : '';
  forgetTarget.hidden = !page;
}

box.addEventListener('keydown', (event) => {
  if (event.isComposing) return;
  if (event.key === 'Escape') {
    closeToolbar();
    return;
  }
  if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !event.altKey &&
      matches.move(event.key === 'ArrowDown' ? 1 : -1)) {
    event.preventDefault();
    return;
  }
  if (event.key === 'Enter' && matches.openChosen(event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    return;
  }
  // Shortcuts (copy, select all, ...) are the popup's own business.
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const code = event.keyCode;
  if (code === kReturnKey) {
    event.preventDefault();
    matches.ask(box.value);
    search({ action: 'key', keyCode: code }, true);
    return;
  }
  // The box's own editing follows as a text change; what the host shows
  // after a key alone matters only for Return, which runs the search.
  if (code > 0 && code < 256) send({ action: 'key', keyCode: code }, false);
});

box.addEventListener('input', () => {
  say('');
  updateForgetTarget();
  matches.askSoon(box.value);
  send({ action: 'edit', text: box.value.slice(0, 300),
         selectionStart: box.selectionStart, selectionEnd: box.selectionEnd });
});

allResults.addEventListener('click', (event) => {
  event.preventDefault();
  matches.openAll();
});

for (const button of document.querySelectorAll('button[data-button]')) {
  const request = { action: 'click', button: Number(button.dataset.button) };
  button.addEventListener('click', () => (searches(request) ? search(request) : send(request)));
}

// The found page's title arrives as its tab loads.
api.tabs.onUpdated.addListener((tabId, change, tab) => {
  if (tab.windowId === windowId && 'title' in change) showForgetTarget();
});

targetWindow().then((id) => {
  windowId = id;
  return send({ action: 'state' });
}).then(showForgetTarget).then(() => box.focus());
