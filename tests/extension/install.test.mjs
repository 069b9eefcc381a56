// tools/install and tools/install --uninstall on a fresh folder: the
// programs, the extension and the status page are installed side by side,
// registration writes the host manifests naming the installed host and only
// Pathmere's extension, and uninstalling removes them again, keeping the
// stored pages unless --purge is given.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { World, extensionId, sourceDir } from './harness.mjs';

let world;
const install = (...args) => execFileSync('bash', [path.join(sourceDir, 'tools/install'), ...args],
                                          { env: world.env, encoding: 'utf8' });
const firefoxManifest = () =>
  path.join(world.env.HOME, '.mozilla/native-messaging-hosts/com.pathmere.host.json');
const manifestOf = (browser) =>
  path.join(world.env.XDG_CONFIG_HOME, browser, 'NativeMessagingHosts/com.pathmere.host.json');

before(async () => { world = await new World().install(); });
after(async () => { await world.stop(); });

test('install puts everything in one folder and registers the host for both browsers', () => {
  for (const file of ['libpathmere.so', 'pathmere-host', 'pathmere', 'manifest.json', 'kiv.htm',
                      'worker.js', 'content.js', 'toolbar.html'])
    assert.ok(fs.existsSync(path.join(world.lib, file)), file);
  for (const browser of ['chromium', 'google-chrome']) {
    const manifest = JSON.parse(fs.readFileSync(manifestOf(browser), 'utf8'));
    assert.equal(manifest.path, path.join(world.lib, 'pathmere-host'));
    assert.deepEqual(manifest.allowed_origins, [`chrome-extension://${extensionId}/`]);
  }
  // Firefox's names the id that the extension's manifest gives.
  const extension = JSON.parse(fs.readFileSync(path.join(world.lib, 'manifest.json'), 'utf8'));
  const firefox = JSON.parse(fs.readFileSync(firefoxManifest(), 'utf8'));
  assert.equal(firefox.path, path.join(world.lib, 'pathmere-host'));
  assert.deepEqual(firefox.allowed_extensions, [extension.browser_specific_settings.gecko.id]);
  // The programs are stripped: no symbol table.
  for (const program of ['libpathmere.so', 'pathmere-host', 'pathmere'])
    assert.match(execFileSync('file', [path.join(world.lib, program)], { encoding: 'utf8' }),
                 /, stripped/, program);
});

test('the installed extension is the shipped one: no test worker and no test hooks', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(world.lib, 'manifest.json'), 'utf8'));
  assert.equal(manifest.background.service_worker, 'worker.js');
  assert.ok(!fs.existsSync(path.join(world.lib, 'test_worker.js')));
  // What the tests' build adds to the worker, and the load time the
  // content script used to send for the benchmark.
  const hooks = /\b(expectPage|pageOnDisk|sentToHost|messageListeners|loadedAt)\b/;
  const installed = fs.readdirSync(world.lib).filter((file) => /\.(js|html?|json|css)$/.test(file));
  assert.ok(installed.includes('worker.js') && installed.includes('content.js'), installed.join());
  for (const file of installed) {
    const text = fs.readFileSync(path.join(world.lib, file), 'utf8');
    assert.ok(!hooks.test(text), `${file}: ${text.match(hooks)?.[0]}`);
  }
});

test('uninstall removes the files and manifests and keeps the stored pages; --purge removes them',
  () => {
    const page = path.join(world.root, 'page.html');
    fs.writeFileSync(page, '<html><head><title>Kept</title></head><body>stoat</body></html>');
    assert.equal(world.cli('capture', 'http://kept.test/', page).status, 0);
    // What the command line's search leaves: its search state.
    assert.equal(world.cli('next', 'stoat').status, 0);
    const searchState = path.join(world.env.XDG_STATE_HOME, 'pathmere/search-state');
    assert.ok(fs.existsSync(searchState));
    install('--uninstall');
    // The manifests, the registry files and the folders install made are gone.
    for (const browser of ['chromium', 'google-chrome'])
      assert.ok(!fs.existsSync(path.dirname(manifestOf(browser))), browser);
    assert.ok(!fs.existsSync(path.join(world.env.HOME, '.mozilla')));
    assert.ok(!fs.existsSync(path.join(world.env.XDG_CONFIG_HOME, 'pathmere')));
    assert.deepEqual(fs.readdirSync(world.lib), ['data_256_17']);
    assert.ok(fs.existsSync(searchState));
    install('--no-build');
    assert.deepEqual(world.storedPagesWith('stoat'), ['http://kept.test/']);
    install('--uninstall', '--purge');
    assert.ok(!fs.existsSync(world.lib));
    assert.ok(!fs.existsSync(path.dirname(searchState)));
  });

test('--purge without --uninstall is refused with a usage line, and installs nothing', () => {
  fs.rmSync(world.lib, { recursive: true, force: true });
  assert.throws(() => execFileSync('bash', [path.join(sourceDir, 'tools/install'), '--purge'],
                                   { env: world.env, encoding: 'utf8', stdio: 'pipe' }),
                (error) => error.status === 2 && /usage: tools\/install/.test(error.stderr));
  assert.ok(!fs.existsSync(world.lib));
  });
