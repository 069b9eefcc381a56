// The world of one browser test file: Pathmere installed with tools/install
// into a fresh folder, a fresh Chromium profile whose NativeMessagingHosts
// folder holds the manifest that registration wrote, Debian's Chromium
// started headless by playwright-core with the installed folder as the
// unpacked extension, pages served on 127.0.0.1, and the command line on the
// same data folder to check what was stored.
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
  async start() {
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

  // Opens address in a new tab and resolves once its words are on disk.
  async visit(address, page) {
    page = page || await this.context.newPage();
    const onDisk = this.worker.evaluate((url) => pageOnDisk(url), address);
    await page.goto(address);
    const times = await onDisk;
    return { page, times };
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

  // The toolbar page for a browser window, opened in a window of its own so
  // that it does not become that window's active tab.
  async openToolbar(windowId) {
    const address = `chrome-extension://${extensionId}/toolbar.html?window=${windowId}`;
    const opened = this.context.waitForEvent('page', (p) => p.url() === address);
    await this.inWorker((url) => chrome.windows.create({ url }), address);
    const page = await opened;
    await page.waitForFunction(() => document.getElementById('search') !== null);
    return page;
  }
}
