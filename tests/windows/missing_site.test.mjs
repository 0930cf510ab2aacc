// A download that knows no site: on Windows a program started from Explorer has no
// console, so the message that standard error carries also appears in a message box,
// titled "Mirvane", and the program ends once the user has closed it.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { WineBox, windowsPath } from './wine_box.mjs';

const READ_DIALOG = path.join(process.env.MIRVANE_WINDOWS_BUILD ?? '', 'tests/windows/read_dialog.exe');
const MESSAGE = 'Mirvane: site adresi bulunamadı. Lütfen uygulamayı sitenin İndir sayfasından yeniden indir.';

test('a copy without a site says so on standard error and in a message box', { timeout: 180_000 }, async (t) => {
  const box = await WineBox.forTest(t);
  const exe = await box.layDownload(null);
  const errors = path.join(box.root, 'errors.txt');
  const dialog = path.join(box.root, 'dialog.txt');
  const run = box.start(exe, [], { output: errors });
  const reader = box.start(windowsPath(READ_DIALOG), ['Mirvane'], { output: dialog });
  assert.equal((await reader.exit(90_000)).code, 0, 'a window titled "Mirvane" appeared');
  assert.equal((await run.exit(60_000)).code, 0, 'the program ended once the box was closed');
  assert.equal(await fs.readFile(dialog, 'utf8'), `${MESSAGE}\n`);
  // Standard error is in text mode, as Windows programs write it: the line ends in CR LF.
  assert.ok((await fs.readFile(errors, 'utf8')).includes(`${MESSAGE}\r\n`), 'the same message on standard error');
  assert.deepEqual(await box.browserCalls(), [], 'no window of a browser');
});
