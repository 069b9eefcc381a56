// Marking the words a search found on the page it opened. markWords is run
// inside the page (api.scripting), so it uses nothing from outside itself.
//
// A word is marked when the index would have found the page by it: the
// page's text and the search text are folded as pathmere-host folds them for
// words (typographic quotes and apostrophes as typed on a keyboard, Latin
// letters without their diacritics, ß as ss, æ as ae, ...; case does not
// count), each run of word characters loses the ".,'" at its ends, and a run
// matches a search word as itself or as its singular form ("pages" is marked
// for page, "python’s" for python). Marks are whole words only: the parts of
// a word joined by "_" or "." are not marked on their own ("pg" marks no part
// of pg_stat_activity). Text of other scripts, which the host transliterates,
// is not marked. The page scrolls to the first mark. Returns the number of
// marks.
'use strict';

function markWords(searchText) {
  // Characters the fold writes otherwise than taking off diacritics.
  const kFolded = {
    '\u00df': 'ss', '\u00c6': 'AE', '\u00e6': 'ae', '\u00d8': 'O', '\u00f8': 'o',
    '\u00de': 'TH', '\u00fe': 'th', '\u00d0': 'D', '\u00f0': 'd', '\u0152': 'OE', '\u0153': 'oe',
    '\u0141': 'L', '\u0142': 'l', '\u0110': 'D', '\u0111': 'd', '\u0131': 'i', '\u0192': 'f',
    '\u2018': "'", '\u2019': "'", '\u201a': "'", '\u201b': "'", '\u2032': "'", '\u2039': "'",
    '\u203a': "'", '\u00b4': "'",
  };
  const kVanishing = /[\u00ad\u200b-\u200d\u2060-\u2064\ufeff]/g;
  // Text folded as the host folds it for words (its Latin part).
  const fold = (text) => text.replace(kVanishing, '')
    .replace(/[^\x00-\x7f]/g, (c) => kFolded[c] ?? c.normalize('NFKD').replace(/\p{M}/gu, ''));
  // The singular form of a word, as a page's words get it ("" for none).
  const singular = (word) => {
    const n = word.length;
    if (n <= 2 || word[n - 1] !== 's') return '';
    const b = word[n - 2];
    if (b === "'") return word.slice(0, n - 2);
    if (b === 'e') return word[n - 3] === 'i' ? '' : word.slice(0, n - 1);
    return 'aious'.includes(b) ? '' : word.slice(0, n - 1);
  };
  const words = new Set(fold(String(searchText)).toLowerCase().match(/[a-z'._,]+/g) || []);
  if (!words.size || !document.body) return 0;
  const matches = (run) => {
    const word = fold(run).toLowerCase();
    if (!/^[a-z'._,]+$/.test(word)) return false;
    return words.has(word) || words.has(singular(word));
  };

  // Runs of what folds to word characters, without ".,'" and their
  // typographic forms at the ends.
  const kRun = /[\p{L}\p{M}'\u2018\u2019\u201a\u201b\u2032\u2039\u203a\u00b4._,\u00ad\u200b-\u200d\u2060-\u2064\ufeff]+/gu;
  const kEnds = /^[.,'\u2018\u2019\u201a\u201b\u2032\u2039\u203a\u00b4]+|[.,'\u2018\u2019\u201a\u201b\u2032\u2039\u203a\u00b4]+$/gu;
  const skip = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'MARK', 'TEMPLATE']);
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement && !skip.has(node.parentElement.tagName)
      ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  });
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  const marks = [];
  for (const node of nodes) {
    const text = node.data;
    const spans = [];
    for (const found of text.matchAll(kRun)) {
      const run = found[0];
      const trimmed = run.replace(kEnds, '');
      if (!trimmed || !matches(trimmed)) continue;
      const start = found.index + run.indexOf(trimmed);
      spans.push([start, start + trimmed.length]);
    }
    if (!spans.length) continue;
    const fragment = document.createDocumentFragment();
    let at = 0;
    for (const [start, end] of spans) {
      if (start > at) fragment.appendChild(document.createTextNode(text.slice(at, start)));
      const mark = document.createElement('mark');
      mark.dataset.pathmere = '';
      mark.textContent = text.slice(start, end);
      fragment.appendChild(mark);
      marks.push(mark);
      at = end;
    }
    if (at < text.length) fragment.appendChild(document.createTextNode(text.slice(at)));
    node.replaceWith(fragment);
  }
  if (marks.length) marks[0].scrollIntoView({ block: 'center' });
  return marks.length;
}
