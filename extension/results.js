// The popup's list of the best matches under the search box: asked of
// pathmere-host's ranked list (a "find" request through the service worker)
// after a short pause in typing or at once on Return, at most ten pages, each
// with its title, its address shortened to fit and the date it was captured.
// Arrow keys move the choice; Return or a click opens the chosen page in the
// window's tab, Ctrl-click or a middle click in a new tab. "All results"
// opens the results page (all-results.html) for the same text.
'use strict';

const kListed = 10;
const kPauseMs = 250;

class ResultList {
  // list: the <ol> of matches; allLink: the link to the results page, shown
  // with the list.
  constructor(list, allLink, windowOf) {
    this.list = list;
    this.allLink = allLink;
    this.windowOf = windowOf; // () => the browser window the popup acts on
    this.pages = [];
    this.chosen = -1;
    this.asked = 0;
    this.text = '';  // the text the list shows the matches of
    this.timer = null;
  }

  get shown() { return this.pages.length > 0; }

  // Asks for text's list after the pause; a later call replaces it.
  askSoon(text) {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.ask(text), kPauseMs);
  }

  async ask(text) {
    clearTimeout(this.timer);
    const number = ++this.asked;
    if (!/\p{L}/u.test(text)) return this.show([]);
    const reply = await api.runtime.sendMessage(
      { kind: 'find', window: this.windowOf(), text: text.slice(0, 300), limit: kListed });
    if (number !== this.asked) return; // a later text was asked for meanwhile
    this.text = text;
    this.show(reply && reply.ok && reply.answer ? reply.answer.results || [] : []);
  }

  show(pages) {
    this.pages = pages;
    this.chosen = -1;
    this.list.replaceChildren(...pages.map((page, index) => this.item(page, index)));
    this.list.hidden = pages.length === 0;
    this.allLink.hidden = pages.length === 0;
  }

  // Opens the results page for the text the list shows, in a new tab.
  async openAll() {
    await api.tabs.create({
      windowId: this.windowOf(),
      url: api.runtime.getURL('all-results.html') + '?' + new URLSearchParams({ q: this.text }),
    });
    window.close();
  }

  item(page, index) {
    const item = document.createElement('li');
    item.id = `result-${index}`;
    item.setAttribute('role', 'option');
    item.setAttribute('aria-selected', 'false');
    item.title = page.address;
    const title = document.createElement('span');
    title.className = 'title';
    title.textContent = page.title || shortAddress(page.address);
    const date = document.createElement('span');
    date.className = 'date';
    date.textContent = dateText(page.captured);
    const address = document.createElement('span');
    address.className = 'address';
    address.textContent = shortAddress(page.address);
    item.append(title, date, address);
    item.addEventListener('click', (event) => this.open(index, event.ctrlKey || event.metaKey));
    item.addEventListener('auxclick', (event) => {
      if (event.button === 1) this.open(index, true);
    });
    return item;
  }

  // Moves the choice by step (wrapping); true when the list took the key.
  move(step) {
    if (!this.shown) return false;
    const count = this.pages.length;
    this.choose(this.chosen < 0 ? (step > 0 ? 0 : count - 1) : (this.chosen + step + count) % count);
    return true;
  }

  choose(index) {
    for (const item of this.list.children) item.setAttribute('aria-selected', 'false');
    this.chosen = index;
    const item = this.list.children[index];
    if (!item) return;
    item.setAttribute('aria-selected', 'true');
    item.scrollIntoView({ block: 'nearest' });
  }

  // Opens the chosen page; false when none is chosen.
  openChosen(inNewTab) {
    if (this.chosen < 0) return false;
    this.open(this.chosen, inNewTab);
    return true;
  }

  // Opens a page through the service worker, which marks the words that
  // found it there.
  async open(index, inNewTab) {
    const page = this.pages[index];
    if (!page) return;
    await api.runtime.sendMessage({ kind: 'open', window: this.windowOf(), url: page.address,
                                    text: this.text, newTab: inNewTab });
    if (!inNewTab) window.close();
  }
}
