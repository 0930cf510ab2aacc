// Every language in its boxes: in each of the 30 languages, in the install, progress,
// done and error views, and where Mirvane is installed already in the already
// installed, uninstall, removal, removed and removal error views, in the 880x600
// window and in the narrow one-column layout, no
// text is cut off, spills out of its box, runs into other text, or leaves the card or
// the window. Each view is reached once, with the service's status answers replaced,
// and every language is then drawn into it in turn, as the language selector does.
// The program is the Mac edition: the views show the Mac's own wordings. Chromium runs
// all of it; WebKit, with its own faces for the system font, a part (below).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ENGINES } from './support/browser.mjs';
import {
  SIZES, WEBKIT_LANGUAGES, installViews, languageWalk, removalViews, steeredPage,
} from './support/fit.mjs';
import { installed } from './support/installed.mjs';
import { wizardSession } from './support/session.mjs';

// The keys whose text the status line shows, after "installing" or "u_close".
const STATUS_KEYS = ['s_prep', 's_copy', 's_cfg', 's_reg', 's_done'];
const REMOVAL_KEYS = ['u_close', 'u_reg', 'u_files', 'u_done'];

// Opens a wizard page of the Mac edition whose status answers are steered.
async function openSteered(t, engine, wizardOptions) {
  const { wizard, browser, origin } = await wizardSession(t, wizardOptions, { engine, reducedMotion: 'reduce' });
  const { at, reopen, textSets } = await steeredPage(browser, wizard.address, 'mac');
  assert.deepEqual(WEBKIT_LANGUAGES.filter((code) => !textSets[code]), []);
  return { browser, origin, at, reopen, textSets };
}

for (const engine of ENGINES) {
  const sizes = SIZES[engine].map(([size]) => size).join(' and ');
  test(`${engine === 'webkit' ? 'a language of each script' : 'every language'} fits its boxes in every view, `
    + `at ${sizes} (${engine})`, async (t) => {
    const { browser, origin, at, reopen, textSets } = await openSteered(t, engine, {});
    const problems = [];

    await installViews(at, reopen, languageWalk(engine, at, textSets, problems), {
      steps: STATUS_KEYS, errors: ['e_copy|', 'e_bundle|', 'e_save|', 'e_reg|'],
    });

    assert.deepEqual(problems, []);
    await browser.assertClean(origin);
  });

  test(`${engine === 'webkit' ? 'a language of each script' : 'every language'} fits the views of an installed `
    + `copy and of its removal (${engine})`, async (t) => {
    const { browser, origin, at, reopen, textSets } = await openSteered(t, engine,
      { prepareHome: installed({ autostart: true }) });
    const problems = [];

    await removalViews(at, reopen, languageWalk(engine, at, textSets, problems), {
      steps: REMOVAL_KEYS,
      error: 'e_files|/Users/someone/Library/Application Support/Mirvane: holds the copy this program runs from, '
        + 'left in place',
    });

    assert.deepEqual(problems, []);
    await browser.assertClean(origin);
  });
}
