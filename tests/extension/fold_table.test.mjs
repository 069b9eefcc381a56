// The extension's fold table (extension/fold-table.js) is the word fold's
// own: make_fold_table writes it from the host's table and predicates, and
// fails here when the checked-in file differs from what it writes now.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir, sourceDir } from './harness.mjs';

test('extension/fold-table.js is what make_fold_table writes from the word fold', () => {
  const tool = path.join(buildDir, 'tools/fold-table/make_fold_table');
  const checked = spawnSync(tool, [path.join(sourceDir, 'extension/fold-table.js')], { encoding: 'utf8' });
  assert.equal(checked.error, undefined, String(checked.error));
  assert.equal(checked.status, 0, checked.stderr);
});
