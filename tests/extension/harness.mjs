// The world of one browser test file: Pathmere installed into a fresh folder
// (with tools/install, or the Debian package already installed when
// PATHMERE_INSTALLED is set), pages served on 127.0.0.1, the command line on
// the user's data folder to check what was stored, and a browser driven by
// puppeteer-core: Debian's Chromium (over the DevTools protocol) or Debian's
// Firefox ESR (over WebDriver BiDi), chosen by PATHMERE_BROWSER. Each browser
// gets a fresh profile and the extension loaded unpacked.
//
// The installed extension is made the tests' build first: its background
// runs test_worker.js, which runs the shipped worker.js and adds what the
// tests reach inside it.
//
// The tests reach the browser through the World, which hides how each
// browser is driven: the extension's background (Chromium's service worker,
// or Firefox's background page reached from an extension page), windows made
// through the extension's API, and the address a tab shows.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const buildDir = path.resolve(process.env.PATHMERE_BUILD_DIR || path.join(sourceDir, 'build'));
export const browserName = process.env.PATHMERE_BROWSER || 'chromium';
export const isFirefox = browserName === 'firefox';
const chromiumPath = process.env.PATHMERE_CHROMIUM || '/usr/bin/chromium';
const firefoxPath = process.env.PATHMERE_FIREFOX || '/usr/bin/firefox-esr';
// The Debian package's places, when the tests run against it.
const installed = process.env.PATHMERE_INSTALLED ? {
  lib: '/usr/lib/pathmere',
  extension: '/usr/share/pathmere/extension',
  cli: '/usr/bin/pathmere',
} : null;

export const extensionId = 'jjcnjllcpfldmhjboiiccloldkbnfjea';
// Firefox gives an extension's pages a random origin per profile unless a
// preference fixes it.
const firefoxExtensionId = 'pathmere@veltrane';
const firefoxExtensionUuid = '0b0c3f61-5e1c-4d5a-9a43-7a1e5c0d1e01';
export const extensionOrigin = isFirefox ? `moz-extension://${firefoxExtensionUuid}`
                                         : `chrome-extension://${extensionId}`;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Serves pages (path → html, with its HTTP status) on 127.0.0.1.
export class PageServer {
  constructor() {
    this.pages = new Map();
    this.server = http.createServer((request, response) => {
      const page = this.pages.get(request.url.split('?')[0]);
      if (!page) {
        response.writeHead(404, { 'content-type': 'text/plain' });
        response.end('not here');
        return;
      }
      response.writeHead(page.status, { 'content-type': 'text/html; charset=utf-8' });
      response.end(page.html);
    });
  }
  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
  }
  // Adds a page and returns its address.
  // A page served with an HTTP status other than 200 (an error page).
  add(pathName, title, body, status = 200) {
    return this.addRaw(pathName, `<!DOCTYPE html><html><head><meta charset="utf-8"><title>` +
                                 `${title}</title></head><body>${body}</body></html>`, status);
  }
  addRaw(pathName, html, status = 200) {
    this.pages.set(pathName, { html, status });
    return this.origin + pathName;
  }
  stop() { return new Promise((resolve) => this.server.close(resolve)); }
}

export class World {
  // Installs Pathmere into the world's folders, without a browser.
  async install() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'pathmere-browser-'));
    this.profile = path.join(this.root, 'profile');
    const runtime = path.join(this.root, 'runtime');
    fs.mkdirSync(runtime, { mode: 0o700 });
    fs.mkdirSync(path.join(this.root, 'home'));
    fs.mkdirSync(this.profile);
    this.env = {
      ...process.env,
      HOME: path.join(this.root, 'home'),
      XDG_CONFIG_HOME: path.join(this.root, 'config'),
      XDG_STATE_HOME: path.join(this.root, 'state'),
      XDG_DATA_HOME: path.join(this.root, 'data'),
      XDG_RUNTIME_DIR: runtime,
      PATHMERE_PREFIX: path.join(this.root, 'lib'),
      BUILD_DIR: buildDir,
    };
    if (installed) {
      this.lib = installed.lib;
      this.extensionDir = installed.extension;
      this.cliCommand = [installed.cli];
      return this;
    }
    this.lib = this.env.PATHMERE_PREFIX;
    this.extensionDir = this.lib;
    this.cliCommand = [path.join(this.lib, 'pathmere'), '--module', this.lib];
    execFileSync('bash', [path.join(sourceDir, 'tools/install'), '--no-build'],
                 { env: this.env, stdio: 'pipe' });
    // With its own profile folder Chromium reads host manifests from there;
    // Firefox reads registration's ~/.mozilla/native-messaging-hosts.
    const manifests = path.join(this.profile, 'NativeMessagingHosts');
    fs.mkdirSync(manifests, { recursive: true });
    fs.copyFileSync(path.join(this.root, 'config/chromium/NativeMessagingHosts/com.pathmere.host.json'),
                    this.profileManifest);
    return this;
  }

  // The folder of the stored pages: beside the module of a per-user
  // install, in the user's data folder for the package's.
  get dataFolder() {
    return installed ? path.join(this.env.XDG_DATA_HOME, 'pathmere/data_256_17')
                     : path.join(this.lib, 'data_256_17');
  }

  // The host program that the browsers start.
  get hostProgram() { return path.join(this.lib, 'pathmere-host'); }

  // Makes a copy of the installed extension the tests' build: the shipped
  // files, with test_worker.js run as the background before worker.js.
  addTestWorker() {
    const build = path.join(this.root, 'extension');
    fs.cpSync(this.extensionDir, build, {
      recursive: true,
      // The extension's files only, not the programs or pages beside them.
      filter: (source) => fs.statSync(source).isDirectory()
        ? !/\/(data_256_17|locks)$/.test(source) : /\.(js|json|html?|css|png)$/.test(source),
    });
    fs.copyFileSync(path.join(here, 'test_worker.js'), path.join(build, 'test_worker.js'));
    const manifestPath = path.join(build, 'manifest.json');
    const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
    manifest.background.service_worker = 'test_worker.js';
    const scripts = manifest.background.scripts;
    scripts.splice(scripts.indexOf('worker.js'), 0, 'test_worker.js');
    fs.writeFileSync(manifestPath, JSON.stringify(manifest, null, 2));
    this.extensionDir = build;
  }

  // Starts the browser with the extension. options.privateBrowsing (Firefox)
  // makes every window a private one.
  async start(options = {}) {
    await this.install();
    this.addTestWorker();
    this.server = new PageServer();
    await this.server.start();
    if (isFirefox) await this.startFirefox(options);
    else await this.startChromium();
    return this;
  }

  async startChromium() {
    this.browser = await puppeteer.launch({
      browser: 'chrome',
      executablePath: chromiumPath,
      headless: true,
      userDataDir: this.profile,
      env: this.env,
      defaultViewport: { width: 1000, height: 700 },
      enableExtensions: true,
      args: [
        `--disable-extensions-except=${this.extensionDir}`, `--load-extension=${this.extensionDir}`,
        '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-sandbox',
      ],
    });
    const target = await this.browser.waitForTarget(
      (t) => t.type() === 'service_worker' && t.url().startsWith(extensionOrigin));
    this.worker = await target.worker();
  }

  async startFirefox(options) {
    this.browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefoxPath,
      headless: true,
      userDataDir: this.profile,
      // Firefox's remote agent opens no extension page in a tab unless asked.
      env: { ...this.env, MOZ_REMOTE_ALLOW_SYSTEM_ACCESS: '1' },
      defaultViewport: { width: 1000, height: 700 },
      extraPrefsFirefox: {
        'extensions.webextensions.uuids': JSON.stringify({ [firefoxExtensionId]: firefoxExtensionUuid }),
        'browser.privatebrowsing.autostart': !!options.privateBrowsing,
      },
    });
    await this.browser.installExtension(this.extensionDir);
    if (options.privateBrowsing) return;
    // An extension page of its own, from which the background page is
    // reached (Firefox's automation gives no handle on the background).
    this.extensionPage = await this.browser.newPage();
    await this.load(this.extensionPage, `${extensionOrigin}/kiv.htm`);
  }

  async stop() {
    if (this.browser) await this.browser.close();
    if (this.server) await this.server.stop();
    if (!process.env.PATHMERE_KEEP_TEST_FILES) fs.rmSync(this.root, { recursive: true, force: true });
  }

  // Runs the command line on the world's module; returns {status, out}.
  cli(...args) {
    const [program, ...first] = this.cliCommand;
    try {
      const out = execFileSync(program, [...first, ...args],
                               { env: this.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
      return { status: 0, out };
    } catch (error) {
      return { status: error.status, out: String(error.stdout || ''), err: String(error.stderr || '') };
    }
  }
  // The addresses of the stored pages that hold all of words.
  storedPagesWith(words) {
    const run = this.cli('all', words);
    return run.out.split('\n').filter(Boolean);
  }

  // `pathmere find`'s lines for args, each as [rank, date, title, address].
  ranked(...args) {
    return this.cli('find', ...args).out.split('\n').filter(Boolean).map((line) => line.split('\t'));
  }

  // A new tab.
  newPage() { return this.browser.newPage(); }

  // The address page shows (read in the page: Firefox's automation does not
  // follow a tab onto an extension page).
  async urlOf(page) {
    try {
      return await page.evaluate(() => location.href);
    } catch (_) {
      return page.url();  // between two documents
    }
  }

  // Loads address in page and waits until its document has loaded. Firefox's
  // automation starts the load of an extension page but never sees it end,
  // so that load is watched from inside the page.
  async load(page, address) {
    if (!address.startsWith(extensionOrigin)) {
      await page.goto(address, { timeout: 120000 });
      return page;
    }
    if (isFirefox) page.goto(address, { timeout: 1000 }).catch(() => {});
    else await page.goto(address);
    await this.loaded(page, address);
    return page;
  }

  // Waits until page shows address, loaded.
  async loaded(page, address, timeoutMs = 30000) {
    await eventually(async () => {
      const state = await page.evaluate(() => [location.href, document.readyState]);
      if (state[0] !== address || state[1] !== 'complete') throw new Error(`page at ${state}`);
    }, timeoutMs);
  }

  // Loads page's document again.
  async reload(page) {
    const address = await this.urlOf(page);
    // The reload starts after the call returns, so the call is not cut off.
    await page.evaluate(() => {
      document.documentElement.dataset.reloading = 'yes';
      setTimeout(() => location.reload(), 0);
    });
    await eventually(async () => {
      const stale = await page.evaluate(() => !!document.documentElement.dataset.reloading);
      if (stale) throw new Error('not reloaded yet');
    });
    await this.loaded(page, address);
  }

  // Opens address in a new tab (or page) and resolves once its words are on
  // disk, with times.loadedAt (the page's load event) and times.onDiskAt.
  async visit(address, page) {
    page = page || await this.newPage();
    await this.inBackground('expectPage', address);
    await page.goto(address, { timeout: 120000 });
    const loadedAt = await page.evaluate(() =>
      performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart);
    const onDisk = await this.pageOnDisk(address, 120000);
    return { page, times: { loadedAt, ...onDisk } };
  }

  // Resolves ({onDiskAt}) once the capture of address that expectPage(address)
  // waits for is written; fails after timeoutMs.
  pageOnDisk(address, timeoutMs = 60000) {
    return withTimeout(this.inBackground('pageOnDisk', address), timeoutMs,
                       `${address} was not on disk`);
  }

  // The running pathmere-host processes of this world, found by their
  // program file.
  hostProcesses() {
    return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((pid) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/exe`) === this.hostProgram;
      } catch (_) {
        return false;
      }
    }).map(Number);
  }

  // The host manifest that the browser reads from the world's profile.
  get profileManifest() {
    return path.join(this.profile, 'NativeMessagingHosts', 'com.pathmere.host.json');
  }

  // Runs fn(arg) inside Chromium's service worker.
  inWorker(fn, arg) { return this.worker.evaluate(fn, arg); }

  // Calls the background's top-level function name with args; resolves with
  // its result.
  inBackground(name, ...args) {
    if (!isFirefox)
      return this.worker.evaluate((fn, list) => globalThis[fn](...list), name, args);
    return this.extensionPage.evaluate(async (fn, list) => {
      const background = await api.runtime.getBackgroundPage();
      return background[fn](...list);
    }, name, args);
  }

  // Runs fn(arg) where the extension's API is at hand as `api` (an
  // extension context: the service worker, or the extension's own page).
  inExtension(fn, arg) {
    return (isFirefox ? this.extensionPage : this.worker).evaluate(fn, arg);
  }

  // The browser window id of page's tab.
  async windowOf(page) {
    const url = await this.urlOf(page);
    return this.inExtension(async (address) => {
      const tabs = await api.tabs.query({});
      const tab = tabs.find((t) => t.url === address);
      return tab ? tab.windowId : -1;
    }, url);
  }

  // A new browser window showing address, made through the extension's API;
  // resolves with its page once loaded.
  openWindow(address) {
    return this.openedPage(address, () =>
      this.inExtension((url) => api.windows.create({ url }), address));
  }

  // Runs open, which opens address in a new page; resolves with that page
  // once loaded.
  async openedPage(address, open) {
    const known = new Set(await this.browser.pages());
    await open();
    const page = await eventually(async () => {
      for (const candidate of await this.browser.pages()) {
        if (known.has(candidate)) continue;
        if (await this.urlOf(candidate) === address) return candidate;
      }
      throw new Error(`no window shows ${address}`);
    });
    await this.loaded(page, address);
    return page;
  }

  // The toolbar page for a browser window, opened in a window of its own so
  // that it does not become that window's active tab.
  async openToolbar(windowId) {
    const page = await this.openWindow(`${extensionOrigin}/toolbar.html?window=${windowId}`);
    await page.waitForFunction(() => document.getElementById('search') !== null);
    return page;
  }

  // Opens the extension's toolbar popup over page's window, as a click on the
  // Pathmere button does, and resolves with a handle on it. Chromium opens
  // the real popup (action.openPopup), driven through the DevTools protocol.
  // Firefox's automation cannot reach an action popup (WebDriver BiDi lists
  // the browsing contexts of tabs, not the popup's, nor those a page opens
  // with window.open), so there the popup's own page (toolbar.html for the
  // window) is opened as a window of its own and driven the same way.
  async openActionPopup(page) {
    // The popup acts on its window's active tab: page.
    await page.bringToFront();
    if (isFirefox) {
      const toolbar = await this.openToolbar(await this.windowOf(page));
      return new PagePopup(toolbar);
    }
    await this.inExtension(() => api.action.openPopup());
    const cdp = await page.createCDPSession();
    const address = `${extensionOrigin}/toolbar.html`;
    const target = await eventually(async () => {
      const { targetInfos } = await cdp.send('Target.getTargets');
      const found = targetInfos.find((t) => t.url === address);
      if (!found) throw new Error('no action popup');
      return found;
    });
    const popup = new ActionPopup(cdp, target.targetId);
    await popup.attach();
    await popup.evaluate('new Promise((resolve) => { const wait = () => document.readyState === ' +
                         '"complete" ? resolve(true) : setTimeout(wait, 20); wait(); })');
    return popup;
  }
}

// Settles as promise does, or fails naming what once timeoutMs have passed.
export async function withTimeout(promise, timeoutMs, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} after ${timeoutMs / 1000} s`)), timeoutMs);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Retries check (an async function that throws while not yet true) until it
// passes or timeoutMs has gone; the last failure is thrown.
export async function eventually(check, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await sleep(50);
    }
  }
}

// Puts text in the search box of a popup (World.openActionPopup) as typing
// does: one input event.
export function typeInto(popup, text) {
  return popup.evaluate(`(() => {
    const box = document.getElementById('search');
    box.focus();
    box.value = ${JSON.stringify(text)};
    box.dispatchEvent(new Event('input'));
  })()`);
}

// Small reads and writes of a page's form fields, by selector.
export const valueOf = (page, selector) => page.$eval(selector, (element) => element.value);
export const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);
// Replaces the field's text at once, as a paste does: one input event.
export function fill(page, selector, text) {
  return page.$eval(selector, (element, value) => {
    element.focus();
    element.value = value;
    if (element.type === 'text' || element.type === 'search')
      element.setSelectionRange(value.length, value.length);
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

// Where the tests leave their screenshots: the build folder, and docs/images
// as well when PATHMERE_UPDATE_SCREENSHOTS is set (Chromium's only, so that
// the pictures do not change with the browser that last ran).
function screenshotFolders() {
  const folders = [path.join(buildDir, 'screenshots', browserName)];
  if (process.env.PATHMERE_UPDATE_SCREENSHOTS && !isFirefox) folders.push(path.join(sourceDir, 'docs/images'));
  for (const folder of folders) fs.mkdirSync(folder, { recursive: true });
  return folders;
}

export async function screenshot(page, name, options = {}) {
  for (const folder of screenshotFolders())
    await page.screenshot({ path: path.join(folder, name), ...options });
}

// Keeps the action popup's screenshot (ActionPopup.screenshotBytes) as name.
export async function popupScreenshot(popup, name) {
  const bytes = await popup.screenshotBytes();
  for (const folder of screenshotFolders()) fs.writeFileSync(path.join(folder, name), bytes);
}

// The action popup, driven through the DevTools protocol from a session of
// one of the browser's pages.
export class ActionPopup {
  constructor(cdp, targetId) {
    this.cdp = cdp;
    this.targetId = targetId;
    this.next = 1;
    this.waiting = new Map();
  }

  async attach() {
    this.cdp.on('Target.receivedMessageFromTarget', (event) => {
      const message = JSON.parse(event.message);
      const resolve = this.waiting.get(message.id);
      if (resolve) {
        this.waiting.delete(message.id);
        resolve(message);
      }
    });
    ({ sessionId: this.sessionId } = await this.cdp.send('Target.attachToTarget',
                                                           { targetId: this.targetId, flatten: false }));
  }

  // A request whose popup closes before it answers (Escape, a navigation)
  // gets no answer: it fails after answerTimeoutMs instead of waiting forever.
  async send(method, params = {}, answerTimeoutMs = 15000) {
    const id = this.next++;
    let timer;
    const answer = new Promise((resolve) => {
      this.waiting.set(id, resolve);
      timer = setTimeout(() => {
        this.waiting.delete(id);
        resolve({ error: { message: 'no answer: the popup has closed' } });
      }, answerTimeoutMs);
    }).finally(() => clearTimeout(timer));
    await this.cdp.send('Target.sendMessageToTarget',
                        { sessionId: this.sessionId, message: JSON.stringify({ id, method, params }) });
    const message = await answer;
    if (message.error) throw new Error(`${method}: ${message.error.message}`);
    return message.result;
  }

  // The value of a script expression inside the popup (promises awaited).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(exceptionDetails.text);
    return result.value;
  }

  // Presses a key in the focused element: key is a DOM key name, code its
  // virtual key code.
  // The key-up is not sent when the key-down closed the popup.
  async press(key, code) {
    const event = { key, code: key, windowsVirtualKeyCode: code };
    try {
      await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event }, 5000);
    } catch (error) {
      if (await this.isOpen()) throw error;
      return;
    }
    if (await this.isOpen()) {
      await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event }).catch(() => {});
    }
  }

  // Clicks the middle of the element that selector finds, with the mouse, as
  // a person does: a click lands on whatever is drawn there.
  async click(selector) {
    const point = await this.evaluate(`(() => {
      const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    })()`);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, ...point, button: 'left', clickCount: 1 });
  }

  // A PNG of the popup as shown.
  async screenshotBytes() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // Whether the popup is still open.
  async isOpen() {
    const { targetInfos } = await this.cdp.send('Target.getTargets');
    return targetInfos.some((t) => t.targetId === this.targetId);
  }
}

// The popup's page opened as a window of its own (Firefox), with the same
// handle as ActionPopup.
class PagePopup {
  constructor(page) { this.page = page; }
  evaluate(expression) { return this.page.evaluate(expression); }
  async press(key) { await this.page.keyboard.press(key); }
  click(selector) { return this.page.click(selector); }
  screenshotBytes() { return this.page.screenshot(); }
  async isOpen() {
    if (this.page.isClosed()) return false;
    try {
      await this.page.evaluate(() => document.readyState);
      return true;
    } catch (_) {
      return false;
    }
  }
}
