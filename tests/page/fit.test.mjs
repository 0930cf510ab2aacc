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
import { VERSION } from '../support/version.mjs';

// The keys whose text the status line shows, after "installing" or "u_close".
const STATUS_KEYS = ['s_prep', 's_copy', 's_cfg', 's_reg', 's_done'];
const REMOVAL_KEYS = ['u_close', 'u_reg', 'u_files', 'u_done'];

// An installed copy newer than this download, and the fields of the Windows edition's
// info document, which the page is given to draw Windows' views.
const NEWER = installed({ version: `${Number(VERSION.split('.')[0]) + 1}.0.0` });
const WINDOWS_INFO = { platform: 'windows', dir: 'C:/Users/someone/AppData/Local/Programs/Mirvane' };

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

  // The downgrade's sentence and question hold two versions; Windows' view holds five
  // switches besides, in chromium, the engine of the Windows browsers.
  test(`${engine === 'webkit' ? 'a language of each script' : 'every language'} fits the views of an older `
    + `download over a newer copy (${engine})`, async (t) => {
    const problems = [];
    for (const platform of engine === 'chromium' ? ['mac', 'windows'] : ['mac']) {
      const { at, walk, browser, origin } = await openAs(t, engine, platform, { prepareHome: NEWER }, problems);
      await walk.inEveryLanguage(`${platform} downgrade`);
      await at.page.click('#go');
      await walk.inEveryLanguage(`${platform} downgrade question`);
      await browser.assertClean(origin);
    }
    assert.deepEqual(problems, []);
  });
}

// Windows' done view names the Start menu, or neither shortcut's way to open the app,
// where no desktop icon was made: the shortcuts are those of the Windows edition's
// info document on this wizard, both off until switched on.
test("every language fits Windows' done lines without the desktop icon (chromium)", async (t) => {
  const problems = [];
  for (const [line, clicks] of [['ready_none', []], ['ready_start', ['startmenu']]]) {
    const { at, walk, browser, origin } = await openAs(t, 'chromium', 'windows', {}, problems);
    for (const option of clicks) await at.page.click(`[data-o="${option}"]`);
    await at.page.click('#go');
    await at.setStatus({ step: 's_done', pct: 100, done: true });
    await at.page.locator('#la').waitFor();
    assert.equal(await at.page.textContent('.end .txt'), walk.textSets.en[line]);
    await walk.inEveryLanguage(`done with ${line}`);
    await browser.assertClean(origin);
  }
  assert.deepEqual(problems, []);
});

// A steered page of this wizard as the platform's edition draws it, and its walk
// through every language, whose misfits gather in problems.
async function openAs(t, engine, platform, wizardOptions, problems) {
  const { wizard, browser, context, origin } = await wizardSession(t, wizardOptions,
    { engine, reducedMotion: 'reduce' });
  if (platform === 'windows') {
    await context.route((url) => url.pathname === '/api/info', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, json: { ...(await response.json()), ...WINDOWS_INFO } });
    });
  }
  const { at, textSets } = await steeredPage(browser, wizard.address, platform);
  const walk = { ...languageWalk(engine, at, textSets, problems, platform), textSets };
  return { at, walk, browser, origin };
}
