// The extension API of the browser that runs the extension: Firefox's
// promise-based `browser`, else Chromium's `chrome`, whose calls return
// promises too. Every script of the extension reaches the browser through
// this one name; it is loaded first wherever the others run.
'use strict';

const api = globalThis.browser ?? globalThis.chrome;
