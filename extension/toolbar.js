// The toolbar as the extension's action popup: the edit box and the three
// buttons of Pathmere's toolbar. The toolbar itself lives in pathmere-host,
// one per browser window: key-downs, text changes and button presses go
// there, and the box shows the text and selection the host answers with
// (completion from remembered search terms happens there too). So the
// search text and the search position survive closing the popup.
//
// Keys: Return runs "Next Page with these words", Escape closes the popup.
// The page may be opened with ?window=ID to act on another window's toolbar.
'use strict';

const box = document.getElementById('search');
const problem = document.getElementById('problem');
let windowId = null;
let sent = 0;      // requests sent
let shown = 0;     // the latest request whose answer is shown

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

// Sends one toolbar request; shows the answer unless a later one was sent,
// or showAnswer is false.
async function send(request, showAnswer = true) {
  const number = ++sent;
  const reply = await api.runtime.sendMessage(Object.assign(
    { kind: 'toolbar', window: windowId }, request));
  if (!reply || !reply.ok) {
    problem.textContent = 'Pathmere is not available: ' + (reply ? reply.error : 'no answer');
    problem.hidden = false;
    return;
  }
  problem.hidden = true;
  if (showAnswer && number === sent && number > shown) {
    shown = number;
    show(reply.answer);
  }
}

box.addEventListener('keydown', (event) => {
  if (event.isComposing) return;
  if (event.key === 'Escape') {
    window.close();
    return;
  }
  // Shortcuts (copy, select all, ...) are the popup's own business.
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const code = event.keyCode;
  if (code === 13) event.preventDefault();
  // The box's own editing follows as a text change; what the host shows
  // after a key alone matters only for Return, which runs the search.
  if (code > 0 && code < 256) send({ action: 'key', keyCode: code }, code === 13);
});

box.addEventListener('input', () => {
  send({ action: 'edit', text: box.value.slice(0, 300),
         selectionStart: box.selectionStart, selectionEnd: box.selectionEnd });
});

for (const button of document.querySelectorAll('button[data-button]')) {
  button.addEventListener('click', () => send({ action: 'click',
                                                button: Number(button.dataset.button) }));
}

targetWindow().then((id) => {
  windowId = id;
  return send({ action: 'state' });
}).then(() => box.focus());
