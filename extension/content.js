// Pathmere's content script: when the top-level document has loaded, it hands
// the page's address, title and body HTML to the service worker, which passes
// them to pathmere-host for capture. It sends nothing else and relays nothing
// from the page. A page whose document came with an HTTP error status (404,
// 500, ...) is not worth keeping and is not sent. Pathmere keeps at most
// 8 MiB of a page's body: a larger body is cut to that before it is sent, so
// the page is still captured (and Firefox, whose native messaging stalls on
// a message of about 40 MiB and more, keeps capturing).
'use strict';

(() => {
  if (window.top !== window) return;

  // The most of the body sent, in bytes of its JSON text: the 8 MiB that
  // pathmere-host keeps of a body (apps/pathmere-host/page_body_cut.h).
  const kBodyBudget = 8 * 1024 * 1024;
  const kMaxTitle = 16000;   // characters
  const kMaxAddress = 16000; // characters (UTF-8 of at most 16 KiB is sent)

  function jsonBytes(text) {
    return new TextEncoder().encode(JSON.stringify(text)).length;
  }

  // text cut at a character boundary so that its JSON text fits budget.
  function cutToFit(text, budget) {
    // A UTF-16 unit never takes more than 6 bytes of JSON ("\u001f").
    if (text.length * 6 + 2 <= budget) return text;
    let size = jsonBytes(text);
    while (size > budget) {
      let keep = Math.floor(text.length * (budget / size) * 0.98);
      const last = text.charCodeAt(keep - 1);
      if (last >= 0xd800 && last <= 0xdbff) keep -= 1; // not half a pair
      text = text.slice(0, keep);
      size = jsonBytes(text);
    }
    return text;
  }

  // The document's HTTP status is an error. A browser that does not give
  // the status (0 or missing) and pages not loaded over HTTP count as fine.
  function isErrorPage() {
    const timing = performance.getEntriesByType('navigation')[0];
    return !!timing && Number.isInteger(timing.responseStatus) && timing.responseStatus >= 400;
  }

  function capture() {
    const url = location.href;
    if (!url || url.length > kMaxAddress || isErrorPage()) return;
    const body = document.body ? document.body.outerHTML : '';
    const html = cutToFit(body, kBodyBudget);
    api.runtime.sendMessage({
      kind: 'capture',
      url,
      title: (document.title || '').slice(0, kMaxTitle),
      html,
      cut: html.length < body.length,
    }).catch(() => {});
  }

  if (document.readyState === 'complete') capture();
  else window.addEventListener('load', () => setTimeout(capture, 0), { once: true });
})();
