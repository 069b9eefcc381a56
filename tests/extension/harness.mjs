// The world of one browser test file: Pathmere installed with tools/install
// into a fresh folder, a fresh Chromium profile whose NativeMessagingHosts
// folder holds the manifest that registration wrote, Debian's Chromium
// started headless by playwright-core with the installed folder as the
// unpacked extension, pages served on 127.0.0.1, and the command line on the
// same data folder to check what was stored. The installed folder is made
// the tests' build of the extension first: its service worker is
// test_worker.js, which runs the shipped worker.js and adds what the tests
// reach inside it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const buildDir = path.resolve(process.env.PATHMERE_BUILD_DIR || path.join(sourceDir, 'build'));
export const chromiumPath = process.env.PATHMERE_CHROMIUM || '/usr/bin/chromium';
export const extensionId = 'jjcnjllcpfldmhjboiiccloldkbnfjea';

// Serves pages (path → {title, body} or raw html) on 127.0.0.1.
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
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(page);
    });
  }
  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
  }
  // Adds a page and returns its address.
  add(pathName, title, body) {
    this.pages.set(pathName, `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}` +
                             `</title></head><body>${body}</body></html>`);
    return this.origin + pathName;
  }
  addRaw(pathName, html) {
    this.pages.set(pathName, html);
    return this.origin + pathName;
  }
  stop() { return new Promise((resolve) => this.server.close(resolve)); }
}

export class World {
  // Installs Pathmere into the world's folders, without a browser.
  async install() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'pathmere-browser-'));
    this.lib = path.join(this.root, 'lib');
    this.profile = path.join(this.root, 'profile');
    const runtime = path.join(this.root, 'runtime');
    fs.mkdirSync(runtime, { mode: 0o700 });
    fs.mkdirSync(path.join(this.root, 'home'));
    this.env = {
      ...process.env,
      HOME: path.join(this.root, 'home'),
      XDG_CONFIG_HOME: path.join(this.root, 'config'),
      XDG_STATE_HOME: path.join(this.root, 'state'),
      XDG_RUNTIME_DIR: runtime,
      PATHMERE_PREFIX: this.lib,
      BUILD_DIR: buildDir,
    };
    execFileSync('bash', [path.join(sourceDir, 'tools/install'), '--no-build'],
                 { env: this.env, stdio: 'pipe' });
    // With its own profile folder Chromium reads host manifests from there.
    const manifests = path.join(this.profile, 'NativeMessagingHosts');
    fs.mkdirSync(manifests, { recursive: true });
    fs.copyFileSync(path.join(this.root, 'config/chromium/NativeMessagingHosts/com.pathmere.host.json'),
                    path.join(manifests, 'com.pathmere.host.json'));
    return this;
  }

  // Makes the installed extension the tests' build: the shipped files, with
  // test_worker.js as the service worker.
  addTestWorker() {
    fs.copyFileSync(path.join(here, 'test_worker.js'), path.join(this.lib, 'test_worker.js'));
    const manifestPath = path.join(this.lib, 'manifest.json');
    const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
    manifest.background.service_worker = 'test_worker.js';
    fs.writeFileSync(manifestPath, JSON.stringify(manifest, null, 2));
  }

  async start() {
    await this.install();
    this.addTestWorker();
    this.server = new PageServer();
    await this.server.start();
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: chromiumPath,
      headless: true,
      env: this.env,
      viewport: { width: 1000, height: 700 },
      args: [
        `--disable-extensions-except=${this.lib}`, `--load-extension=${this.lib}`,
        '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-sandbox',
      ],
    });
    this.worker = this.context.serviceWorkers()[0] ||
                  await this.context.waitForEvent('serviceworker');
    return this;
  }

  async stop() {
    if (this.context) await this.context.close();
    if (this.server) await this.server.stop();
    if (!process.env.PATHMERE_KEEP_TEST_FILES) fs.rmSync(this.root, { recursive: true, force: true });
  }

  // Runs the command line on the installed module; returns {status, out}.
  cli(...args) {
    try {
      const out = execFileSync(path.join(this.lib, 'pathmere'), ['--module', this.lib, ...args],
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

  // Opens address in a new tab and resolves once its words are on disk, with
  // times.loadedAt (the page's load event) and times.onDiskAt.
  async visit(address, page) {
    page = page || await this.context.newPage();
    await this.worker.evaluate((url) => expectPage(url), address);
    await page.goto(address, { timeout: 120000 });
    const loadedAt = await page.evaluate(() =>
      performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart);
    const onDisk = await this.pageOnDisk(address, 120000);
    return { page, times: { loadedAt, ...onDisk } };
  }

  // Resolves ({onDiskAt}) once the capture of address that expectPage(address)
  // waits for is written; fails after timeoutMs.
  pageOnDisk(address, timeoutMs = 60000) {
    return withTimeout(this.worker.evaluate((url) => pageOnDisk(url), address), timeoutMs,
                       `${address} was not on disk`);
  }

  // Runs fn inside the service worker.
  inWorker(fn, arg) { return this.worker.evaluate(fn, arg); }

  // The browser window id of page's tab.
  async windowOf(page) {
    const url = page.url();
    return this.inWorker(async (address) => {
      const tabs = await chrome.tabs.query({});
      const tab = tabs.find((t) => t.url === address);
      return tab ? tab.windowId : -1;
    }, url);
  }

  // A new browser window showing address; resolves with its page.
  async openWindow(address, options = {}) {
    const opened = this.context.waitForEvent('page', (p) => p.url() === address);
    await this.inWorker(({ url, incognito }) => chrome.windows.create({ url, incognito }),
                        { url: address, incognito: !!options.incognito });
    const page = await opened;
    await page.waitForLoadState('load');
    return page;
  }

  // Opens the extension's action popup over page's window, as a click on
  // the Pathmere button does, and resolves with a handle on it: the popup is
  // not one of Playwright's pages, so it is driven through the DevTools
  // protocol (ActionPopup below).
  async openActionPopup(page) {
    await page.bringToFront();
    await this.inWorker(() => chrome.action.openPopup());
    const cdp = await this.context.newCDPSession(page);
    const address = `chrome-extension://${extensionId}/toolbar.html`;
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

  // The toolbar page for a browser window, opened in a window of its own so
  // that it does not become that window's active tab.
  async openToolbar(windowId) {
    const page = await this.openWindow(
      `chrome-extension://${extensionId}/toolbar.html?window=${windowId}`);
    await page.waitForFunction(() => document.getElementById('search') !== null);
    return page;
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
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

// Where the tests leave their screenshots: the build folder, and docs/images
// as well when PATHMERE_UPDATE_SCREENSHOTS is set.
export async function screenshot(page, name, options = {}) {
  const folders = [path.join(buildDir, 'screenshots')];
  if (process.env.PATHMERE_UPDATE_SCREENSHOTS) folders.push(path.join(sourceDir, 'docs/images'));
  for (const folder of folders) {
    fs.mkdirSync(folder, { recursive: true });
    await page.screenshot({ path: path.join(folder, name), ...options });
  }
}

// The action popup, driven through the DevTools protocol from a session of
// one of the context's pages.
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

  // Whether the popup is still open.
  async isOpen() {
    const { targetInfos } = await this.cdp.send('Target.getTargets');
    return targetInfos.some((t) => t.targetId === this.targetId);
  }
}
