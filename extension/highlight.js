// Marking the words a search found on the page it opened. markWords is run
// inside the page (api.scripting), so it uses nothing from outside itself.
//
// A word is marked where the index found the page by it. The page's text and
// the search text are folded as pathmere-host folds them for words: ASCII as
// it is; the fold's own table (wordFold, extension/fold-table.js, made from
// the host's table) for Latin letters, typographic punctuation, spaces and
// invisible characters; fullwidth ASCII as ASCII; and every run of other
// letters (Greek, Cyrillic, Hangul, kana, each Han ideograph on its own, ...)
// as the host transliterates it. Those runs are cut from the text exactly as
// the host cuts them, and their folds come in transliterated (run → folded
// text) from a `fold` request to the host.
//
// The folded text is cut into words as a page's words are: runs of word
// characters ("." "," "'" "_" and ASCII letters), each run whole, each
// prefix closed by "." or "," (os.path of os.path.join), and each part of a
// word joined by "_" or "." (stat of pg_stat_activity), each of two bytes or
// more and without the ".,'" at its ends. A word matches a search word as
// itself or as its singular form ("pages" for page, "python’s" for python);
// case does not count. Where candidates overlap, the longest from the
// earliest start is marked.
//
// Returns {missing: [runs]} when some run's fold is not in transliterated
// (and final is false): nothing is marked, and the caller asks the host and
// calls again. Otherwise marks, scrolls to the first mark and returns
// {marks: count}; a run still missing then folds to "?" (no word).
'use strict';

function markWords(searchText, wordFold, transliterated, final) {
  const table = new Map(wordFold.table);
  const within = (ranges, c) => ranges.some(([first, last]) => c >= first && c <= last);
  const missing = new Set();
  const transliteration = (run) => {
    if (Object.prototype.hasOwnProperty.call(transliterated, run)) return String(transliterated[run]);
    missing.add(run);
    return '?';
  };
  // The fold of a character that needs no transliteration, or undefined.
  const plainFold = (c) => {
    const folded = table.get(c);
    if (folded !== undefined) return folded;
    if (within(wordFold.fullwidth, c)) return String.fromCharCode(c - 0xfee0);
    return within(wordFold.combining, c) ? '' : undefined;
  };
  // The character at text[at] and the index past it; -1 for a lone surrogate.
  const decode = (text, at) => {
    const c = text.codePointAt(at);
    if (c >= 0xd800 && c <= 0xdfff) return [-1, at + 1];
    return [c, at + (c > 0xffff ? 2 : 1)];
  };

  // The folded pieces of a text: [start, end, folded, exact], where exact
  // means one folded character for each unit of text[start, end).
  const foldPieces = (text) => {
    const pieces = [];
    let i = 0;
    while (i < text.length) {
      if (text.charCodeAt(i) < 0x80) {
        const start = i;
        while (i < text.length && text.charCodeAt(i) < 0x80) ++i;
        pieces.push([start, i, text.slice(start, i), true]);
        continue;
      }
      const [c, next] = decode(text, i);
      const plain = c < 0 ? '?' : plainFold(c);
      if (plain !== undefined) {
        pieces.push([i, next, plain, false]);
        i = next;
        continue;
      }
      if (within(wordFold.han, c)) {
        pieces.push([i, next, ` ${transliteration(text.slice(i, next))} `, false]);
        i = next;
        continue;
      }
      // A run for transliteration, up to ASCII, a character of the table
      // that does not vanish, a Han ideograph, fullwidth ASCII or a lone
      // surrogate; the characters that vanish are left out of it.
      const start = i;
      let run = text.slice(i, next);
      i = next;
      while (i < text.length && text.charCodeAt(i) >= 0x80) {
        const [d, after] = decode(text, i);
        if (d < 0 || within(wordFold.han, d) || within(wordFold.fullwidth, d)) break;
        const folded = table.get(d);
        if (folded === undefined) run += text.slice(i, after);
        else if (folded !== '') break;
        i = after;
      }
      pieces.push([start, i, transliteration(run), false]);
    }
    return pieces;
  };
  const kWordRun = /[A-Za-z._,']+/g;

  // The singular form of a word, as a page's words get it ("" for none).
  const singular = (word) => {
    const n = word.length;
    if (n <= 2 || word[n - 1] !== 's') return '';
    const b = word[n - 2];
    if (b === "'") return word.slice(0, n - 2);
    if (b === 'e') return word[n - 3] === 'i' ? '' : word.slice(0, n - 1);
    return 'aious'.includes(b) ? '' : word.slice(0, n - 1);
  };

  // The stretches [start, end) of a run of word characters that the index
  // adds as words: prefixes closed by "." or ",", the whole run, and the
  // parts of a joined word.
  const kLongestRun = 255;
  const candidates = (run) => {
    const n = Math.min(run.length, kLongestRun);
    const found = [];
    let last = 0;
    for (let k = 2; k < n; ++k) {
      if (run[k] !== '.' && run[k] !== ',') continue;
      found.push([0, k]);
      last = k + 1;
    }
    if (n >= 2 && n > last) found.push([0, n]);
    let start = 0;
    let joined = false;
    for (let k = 0; k <= n; ++k) {
      const joiner = k < n && (run[k] === '_' || run[k] === '.');
      if (k < n && !joiner) continue;
      joined = joined || k < n;
      if (joined && k - start >= 2 && (start > 0 || k < n)) found.push([start, k]);
      start = k + 1;
    }
    return found;
  };
  const trim = (text, [start, end]) => {
    while (start < end && ".,'".includes(text[start])) ++start;
    while (end > start && ".,'".includes(text[end - 1])) --end;
    return [start, end];
  };

  const searchFolded = foldPieces(String(searchText).normalize('NFC')).map((piece) => piece[2]).join('');
  const words = new Set((searchFolded.match(kWordRun) || []).map((word) => word.toLowerCase()));
  if (!document.body || (!words.size && !missing.size)) return { marks: 0 };
  const matches = (word) => words.has(word) || words.has(singular(word));

  const skip = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'MARK', 'TEMPLATE']);
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement && !skip.has(node.parentElement.tagName)
      ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  });
  const nodes = [];
  while (walker.nextNode()) {
    const node = walker.currentNode;
    nodes.push([node, foldPieces(node.data)]);
  }
  if (missing.size && !final) return { missing: [...missing] };
  if (!words.size) return { marks: 0 };

  // The spans of the node's text to mark, in order, without overlaps.
  const spansOf = (pieces) => {
    const folded = pieces.map((piece) => piece[2]).join('');
    const owner = [];  // folded index → [piece, folded start of the piece]
    let at = 0;
    for (const piece of pieces) {
      for (let k = 0; k < piece[2].length; ++k) owner.push([piece, at]);
      at += piece[2].length;
    }
    const found = [];
    for (const run of folded.matchAll(kWordRun)) {
      for (const stretch of candidates(run[0])) {
        const [start, end] = trim(run[0], stretch);
        if (start < end && matches(run[0].slice(start, end).toLowerCase()))
          found.push([run.index + start, run.index + end]);
      }
    }
    found.sort((a, b) => a[0] - b[0] || b[1] - a[1]);
    const spans = [];
    let reached = 0;
    for (const [start, end] of found) {
      if (start < reached) continue;
      reached = end;
      const [first, firstAt] = owner[start];
      const [last, lastAt] = owner[end - 1];
      spans.push([first[3] ? first[0] + start - firstAt : first[0],
                  last[3] ? last[0] + end - lastAt : last[1]]);
    }
    return spans;
  };

  const marks = [];
  for (const [node, pieces] of nodes) {
    const spans = spansOf(pieces);
    if (!spans.length) continue;
    const text = node.data;
    const fragment = document.createDocumentFragment();
    let at = 0;
    for (const [start, end] of spans) {
      if (start < at) continue;  // two words of one transliterated run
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
  return { marks: marks.length };
}
