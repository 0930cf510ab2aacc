// One setup at a time for the real Mirvane.exe under Wine: downloads started together
// leave one wizard, one window and one installation; a download started while the
// wizard shows brings the wizard's window forward and ends; a quiet setup beside the
// wizard fails and changes nothing; and the wizard's profile goes with the wizard.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { SITE, waitFor } from '../support/harness.mjs';
import { USER_FOLDER, WineBox } from './wine_box.mjs';
import { DONE, INSTALL_DIR, SLOW, W, WIZARD_ADDRESS, WizardPage } from './wizard_page.mjs';

const WIZARD_PROFILE = `${USER_FOLDER}/Temp/mirvane-setup-ui`;
const BROWSER = `${USER_FOLDER}/AppData/Local/Browser/chrome.exe`;

/** The wizard windows the stand-in browser was asked for. */
async function wizardWindows(box) {
  return (await box.browserCalls()).filter((call) => WIZARD_ADDRESS.test(call[1]));
}

/** The profile folders of the stand-in browser's windows, in the order they became active. */
async function activations(box) {
  const text = await fs.readFile(`${box.log}.activated`, 'utf8').catch(() => '');
  return text.split('\n').filter(Boolean);
}

test('two downloads started together leave one wizard, one window and one installation', SLOW, async (t) => {
  const box = await WineBox.forTest(t);
  const exe = await box.layDownload(SITE);
  const runs = [box.start(exe), box.start(exe)];
  const first = await Promise.race(runs.map((run) => run.ended.then(() => run)));
  assert.deepEqual(first.result, { code: 0, signal: null });
  const wizard = runs.find((run) => run !== first);

  await waitFor(async () => (await wizardWindows(box)).length > 0, { timeout: 60_000, what: "the wizard's window" });
  const [, port, token] = WIZARD_ADDRESS.exec((await wizardWindows(box))[0][1]);
  const page = new WizardPage(box, wizard, Number(port), token);
  assert.deepEqual(await page.act('install', { launch: false }), DONE);
  assert.deepEqual((await fs.readdir(box.linuxPath(INSTALL_DIR))).sort(), ['Mirvane.exe', 'site.url']);
  assert.equal((await wizardWindows(box)).length, 1);

  // Its profile goes once its window has ended.
  assert.ok(await fs.stat(box.linuxPath(WIZARD_PROFILE)), 'the window made its profile');
  assert.equal((await page.close()).code, 0);
  await assert.rejects(fs.stat(box.linuxPath(WIZARD_PROFILE)), { code: 'ENOENT' });
});

test('a download started while the wizard shows brings its window forward and ends; a quiet setup fails',
  SLOW, async (t) => {
    const box = await WineBox.forTest(t);
    const exe = await box.layDownload(SITE);
    const page = await WizardPage.open(box, exe);
    const [window] = await wizardWindows(box);
    const profile = window.find((arg) => arg.startsWith('--user-data-dir=')).slice('--user-data-dir='.length);
    await waitFor(async () => (await activations(box)).at(-1) === profile, { timeout: 30_000, what: 'the wizard window active' });
    // Another window in front of it.
    const other = 'C:\\other-profile';
    box.start(W(BROWSER), [`--user-data-dir=${other}`]);
    await waitFor(async () => (await activations(box)).at(-1) === other, { timeout: 30_000, what: 'the other window active' });

    assert.deepEqual(await box.start(exe).exit(60_000), { code: 0, signal: null });
    assert.equal((await activations(box)).at(-1), profile);
    assert.equal((await wizardWindows(box)).length, 1);

    const output = path.join(box.root, 'quiet.txt');
    assert.deepEqual(await box.start(exe, ['--install', '--quiet'], { output }).exit(60_000), { code: 1, signal: null });
    assert.equal(await fs.readFile(output, 'utf8'), 'Mirvane: another Mirvane setup is running\r\n');
    await assert.rejects(fs.stat(box.linuxPath(INSTALL_DIR)), { code: 'ENOENT' });

    // The wizard goes on: its page still answers.
    assert.equal((await page.info()).installed, false);
    assert.equal((await page.close()).code, 0);
  });
