// Every language in the Windows views, as the real Mirvane.exe under Wine serves them
// to Debian's chromium: the install view with its five switches and the install
// location, the progress view with Windows' seven steps, done and error; and where a
// copy is installed, the already installed view, the uninstall view, the removal with
// its four steps, removed (with a file left too) and the removal's error; in the 880x600 window and in the
// narrow layout. The same measure as the Mac edition's (tests/page/fit.test.mjs), with
// Windows' texts.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { openBrowser } from '../support/browser.mjs';
import { installViews, languageWalk, removalViews, steeredPage } from '../support/fit.mjs';
import { WineWizards } from '../support/wine_wizard.mjs';
import { USER } from '../../windows/wine_box.mjs';

// The keys whose text the status line shows, after "installing" or "u_close".
const STATUS_KEYS = ['s_prep', 's_close', 's_copy', 's_cfg', 's_short', 's_reg', 's_done'];
const REMOVAL_KEYS = ['u_close', 'u_short', 'u_reg', 'u_files', 'u_done'];
// The longest reason a removal gives in one line: a folder of the user's with the copy
// it runs from.
const REMOVAL_ERROR = `e_files|C:\\Users\\${USER}\\AppData\\Local\\Programs\\Mirvane: holds the copy this program `
  + 'runs from, left in place';
// The removal's moved copy, left when its helper could not start.
const LEFT_FILE = `C:\\Users\\${USER}\\AppData\\Local\\Programs\\mirvane-removed-4294967295.exe`;

const wizards = await WineWizards.open({ after });

async function openSteered(t) {
  const wizard = await wizards.start();
  const browser = await openBrowser({ reducedMotion: 'reduce' }).catch(async (error) => {
    await wizard.stop();
    throw error;
  });
  t.after(async () => {
    await browser.close();
    await wizard.stop();
  });
  const steered = await steeredPage(browser, wizard.address, 'windows');
  return { browser, origin: new URL(wizard.address).origin, ...steered };
}

test('every language fits the Windows views of an installation (chromium)', async (t) => {
  const { browser, origin, at, reopen, textSets } = await openSteered(t);
  const problems = [];
  await installViews(at, reopen, languageWalk('chromium', at, textSets, problems, 'windows'), {
    steps: STATUS_KEYS, errors: ['e_copy|', 'e_dir|', 'e_close|', 'e_save|', 'e_short|', 'e_reg|'],
  });
  assert.deepEqual(problems, []);
  browser.assertClean(origin);
});

test('every language fits the Windows views of an installed copy and of its removal (chromium)', async (t) => {
  await wizards.layInstalled();
  const { browser, origin, at, reopen, textSets } = await openSteered(t);
  const problems = [];
  await removalViews(at, reopen, languageWalk('chromium', at, textSets, problems, 'windows'), {
    steps: REMOVAL_KEYS, error: REMOVAL_ERROR, left: LEFT_FILE,
  });
  assert.deepEqual(problems, []);
  browser.assertClean(origin);
});
