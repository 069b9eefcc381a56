// Marking the search words on the page a search has sent a tab to. markWords
// is run inside the page (api.scripting), so it uses nothing from outside
// itself. Words are compared without regard to case; every occurrence in the
// body's visible text is wrapped in <mark data-pathmere>.
'use strict';

function markWords(text) {
  const words = String(text).split(/[^\p{L}\p{N}]+/u).filter(Boolean)
    .map((word) => word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
  if (!words.length || !document.body) return 0;
  const pattern = new RegExp('(' + words.join('|') + ')', 'giu');
  const holds = new RegExp(words.join('|'), 'iu');
  const skip = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'MARK']);
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement && !skip.has(node.parentElement.tagName) &&
                           holds.test(node.data) ? NodeFilter.FILTER_ACCEPT
                                                   : NodeFilter.FILTER_REJECT),
  });
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  let marked = 0;
  for (const node of nodes) {
    const parts = node.data.split(pattern);
    const fragment = document.createDocumentFragment();
    parts.forEach((part, index) => {
      if (index % 2 === 1) {
        const mark = document.createElement('mark');
        mark.dataset.pathmere = '';
        mark.textContent = part;
        fragment.appendChild(mark);
        marked += 1;
      } else if (part) {
        fragment.appendChild(document.createTextNode(part));
      }
    });
    node.replaceWith(fragment);
  }
  return marked;
}
