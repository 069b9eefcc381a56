// How Pathmere's pages show a stored page's address and capture date in a
// line of a list: the popup's best matches, the results page, the
// address-bar keyword's suggestions.
'use strict';

// The address without its scheme, cut in the middle to at most room characters.
function shortAddress(address, room = 56) {
  const shown = address.replace(/^[a-z][a-z0-9+.-]*:\/\/\/?/i, '');
  if (shown.length <= room) return shown;
  const tail = Math.floor(room * 0.6);
  return shown.slice(0, room - tail - 1) + '\u2026' + shown.slice(shown.length - tail);
}

// The day of a capture time (seconds since 1970), in the browser's language.
function dateText(seconds) {
  return new Date(seconds * 1000).toLocaleDateString(undefined,
    { year: 'numeric', month: 'short', day: 'numeric' });
}
