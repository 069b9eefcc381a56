// Marks on the page a search opens, whichever way it was opened ("Next Page
// with these words" in the popup, a match of the popup's list, the
// address-bar keyword): every word the search found the page by, folded as
// the index folds it (café by cafe, “bio” by bio, Cafés by its singular,
// Greek and Cyrillic in any case and with accents, each Han ideograph), whole
// words as the index cuts them, with the parts of words joined by "_" or "."
// (pg marks the pg of pg_stat_activity, never a pg inside a longer word), and
// the page scrolled to the first mark.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { World, eventually, typeInto } from './harness.mjs';

let world;
let tab;
let windowId;
let marked;  // the page the searches find
let parked;  // a page without the words

before(async () => {
  world = await new World().start();
  marked = world.server.add('/menu.html', 'Menu',
    '<div style="height:3000px">-</div>' +
    '<p>Un café crème, “bio” et des Cafés.</p>' +
    '<p>See pg and pg_stat_activity, PG. and os.path.join; caféine and pgadmin are no CAFE.</p>');
  for (const scripted of kScripts) scripted.page = world.server.add(scripted.path, 'Scripts', scripted.body);
  parked = world.server.add('/parked.html', 'Parked', '<p>nothing to see</p>');
  ({ page: tab } = await world.visit(marked));
  for (const scripted of kScripts) await world.visit(scripted.page, tab);
  await world.visit(parked, tab);
  windowId = await world.windowOf(tab);
});

after(async () => { await world.stop(); });

const kExpected = ['café', 'bio', 'Cafés', 'pg', 'pg', 'PG', 'CAFE'];

// Pages of other scripts and of joined words, each found by its own words
// (typed as a person would: lower case, no accents) through the keyword.
const kScripts = [
  { what: 'Greek in capitals and with accents', path: '/greek.html', search: 'αθηνα οδυσσευς',
    body: '<p>Η Αθήνα, η ΑΘΗΝΑ και ο ΟΔΥΣΣΕΥΣ· όχι η Αθηνά.</p>',
    marks: ['Αθήνα', 'ΑΘΗΝΑ', 'ΟΔΥΣΣΕΥΣ', 'Αθηνά'] },
  { what: 'Cyrillic in capitals, and a word with a soft sign', path: '/cyrillic.html',
    search: 'москва ольга', body: '<p>Москва и МОСКВА; Ольга, не Москвы.</p>',
    marks: ['Москва', 'МОСКВА', 'Ольга'] },
  { what: 'Han text without blanks, by one ideograph', path: '/han.html', search: '京',
    body: '<p>北京和東京都是京城。</p>', marks: ['京', '京', '京'] },
  { what: 'the parts and a prefix of joined words', path: '/joined.html',
    search: 'naptime os.path activity', body:
      '<p>Set autovacuum_naptime; see os.path.join and pg_stat_activity, not activityless.</p>',
    marks: ['naptime', 'os.path', 'activity'] },
  { what: 'a joined word found whole and by its part, marked once', path: '/overlap.html',
    search: 'bgwriter pg_stat_bgwriter', body: '<p>pg_stat_bgwriter, then bgwriter.</p>',
    marks: ['pg_stat_bgwriter', 'bgwriter'] },
  { what: 'a Hangul run that folds to several words, by one of them', path: '/hangul.html',
    search: '어', body: '<p>한국어 사전</p>', marks: ['한국어'] },
];

// Types text into the popup's box as a person does, and waits for its list.
async function popupWithList(text) {
  await world.load(tab, parked);
  const popup = await world.openActionPopup(tab);
  await typeInto(popup, text);
  await eventually(async () => assert.equal(
    await popup.evaluate('document.querySelectorAll("#results li").length'), 1));
  return popup;
}

const openers = [
  ['"Next Page with these words" in the popup', async () => {
    const popup = await popupWithList('cafe bio pg');
    await popup.press('Enter', 13);
  }],
  ['a match chosen in the popup\'s list', async () => {
    const popup = await popupWithList('cafe bio pg');
    await popup.press('ArrowDown', 40);
    await popup.press('Enter', 13);
  }],
  ['the address-bar keyword', () => world.inBackground('runKeywordSearch', 'cafe bio pg', windowId)],
  ['the keyword, with the words typed with accents and capitals',
   () => world.inBackground('runKeywordSearch', 'Café BIO pg', windowId)],
];

for (const [way, open] of openers) {
  test(`${way}: the words are marked as the index matched them`, async () => {
    await world.load(tab, parked);
    await open();
    await world.loaded(tab, marked, 30000);
    let marks;
    await eventually(async () => {
      marks = await tab.$$eval('mark[data-pathmere]', (found) => found.map((mark) => mark.textContent));
      assert.deepEqual(marks, kExpected);
    }, 15000);
    const view = await tab.evaluate(() => {
      const box = document.querySelector('mark[data-pathmere]').getBoundingClientRect();
      return { scrolled: scrollY, top: box.top, bottom: box.bottom, height: innerHeight };
    });
    assert.ok(view.scrolled > 1000, `the page is scrolled by ${view.scrolled} px`);
    assert.ok(view.top >= 0 && view.bottom <= view.height,
              `the first mark is at ${view.top}..${view.bottom} of ${view.height} px`);
  }, { timeout: 60000 });
}

for (const scripted of kScripts) {
  const { what, search, marks: expected } = scripted;
  test(`${what}: marked as the index matched them`, async () => {
    await world.load(tab, parked);
    await world.inBackground('runKeywordSearch', search, windowId);
    await world.loaded(tab, scripted.page, 30000);
    await eventually(async () => assert.deepEqual(
      await tab.$$eval('mark[data-pathmere]', (found) => found.map((mark) => mark.textContent)),
      expected), 15000);
  }, { timeout: 60000 });
}

// The page the tab showed may be captured after the search has sent the tab
// on (a slow page, a busy machine): the words wait for the page found.
test('a late capture of the page before leaves the words for the page found', async () => {
  await world.load(tab, parked);
  await world.inBackground('openAfterLateCapture', windowId, 'cafe bio pg', marked);
  await world.loaded(tab, marked, 30000);
  await eventually(async () => assert.deepEqual(
    await tab.$$eval('mark[data-pathmere]', (found) => found.map((mark) => mark.textContent)),
    kExpected), 15000);
}, { timeout: 60000 });
