// The wizard page of the real Mirvane.exe under Wine, in Debian's chromium: the
// Windows install view (its five switches with Windows' defaults, the install location
// and the note that no admin rights are needed, in place of the Mac's notice), the
// options it sends, the step list of a Windows installation and of a removal, and the
// removal's wording with shortcuts. The page's actions are answered by the test and
// never reach the program, so nothing is installed: these tests are about the views.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { openBrowser, steerStatus, switchStates, textsOf } from '../support/browser.mjs';
import { WineWizards } from '../support/wine_wizard.mjs';
import { USER } from '../../windows/wine_box.mjs';

const INSTALL_STEPS = ['s_prep', 's_close', 's_copy', 's_cfg', 's_short', 's_reg', 's_done'];
const REMOVAL_STEPS = ['u_close', 'u_short', 'u_reg', 'u_files'];
const SWITCHES = ['autostart', 'games', 'desktop', 'startmenu', 'launch'];
const INSTALL_FOLDER = `C:\\users\\${USER}\\AppData\\Local\\Programs\\Mirvane`;

const wizards = await WineWizards.open({ after });

// A wizard run and its page, whose status answers the test steers; `actions` gathers
// what the page asked the program to do.
async function openWizard(t, args = []) {
  const wizard = await wizards.start(args);
  const browser = await openBrowser().catch(async (error) => {
    await wizard.stop();
    throw error;
  });
  // The browser goes first: a status call in flight would otherwise meet a wizard gone.
  t.after(async () => {
    await browser.close();
    await wizard.stop();
  });
  const setStatus = await steerStatus(browser.context);
  const actions = [];
  browser.context.on('request', (request) => {
    if (new URL(request.url()).pathname === '/api/do') actions.push(request.postDataJSON());
  });
  const page = await browser.open(wizard.address);
  return { wizard, browser, page, setStatus, actions, origin: new URL(wizard.address).origin };
}

const labels = (page) => page.$$eval('[data-o]', (rows) => rows.map((row) => row.textContent));
const stepKeys = (page) => page.$$eval('[data-k]', (items) => items.map((item) => item.dataset.k));
const marks = (page) => page.$$eval('[data-k]', (items) => items.map(
  (item) => (item.classList.contains('ok') ? 'ok' : item.classList.contains('now') ? 'now' : '')));

// The page has taken the step: its text in the status line, the list marked up to it.
async function showStep(page, setStatus, step, pct, text) {
  await setStatus({ step, pct });
  await page.waitForFunction(([key, shown]) => document.getElementById('st').textContent === shown
    && document.querySelector(`[data-k="${key}"]`)?.classList.contains('now'), [step, text]);
}

// What each switch shows, as switchStates gives it, for a map of options.
function statesOf(options) {
  return Object.fromEntries(SWITCHES.map((name) => {
    const on = options[name] === true;
    return [name, { on, aria: String(on) }];
  }));
}

test('the Windows install view: five switches, Windows\' defaults, the install location, the steps', async (t) => {
  const { page, browser, setStatus, actions, origin } = await openWizard(t);
  const en = await textsOf(page, 'en', 'windows');

  assert.deepEqual(await labels(page), [en.o_auto, en.o_games, en.o_desktop, en.o_start, en.o_launch]);
  assert.deepEqual(await switchStates(page),
    statesOf({ autostart: false, games: true, desktop: true, startmenu: true, launch: true }));
  assert.equal(await page.textContent('#where .wl'), en.where);
  assert.equal(await page.textContent('#dir'), INSTALL_FOLDER);
  assert.equal(await page.textContent('#where .na'), en.noadmin);
  assert.equal(await page.locator('.note').count(), 0, 'the Mac\'s notice is not shown');

  // Another language relabels everything, the folder aside.
  await page.selectOption('#lang', 'tr');
  const tr = await textsOf(page, 'tr', 'windows');
  assert.deepEqual(await labels(page), [tr.o_auto, tr.o_games, tr.o_desktop, tr.o_start, tr.o_launch]);
  assert.deepEqual([await page.textContent('#where .wl'), await page.textContent('#where .na')], [tr.where, tr.noadmin]);
  assert.equal(await page.textContent('#dir'), INSTALL_FOLDER);
  await page.selectOption('#lang', 'en');

  // The Desktop shortcut off by a click, start at sign-in on by the keyboard.
  await page.click('[data-o="desktop"]');
  await page.focus('[data-o="autostart"]');
  await page.keyboard.press('Space');
  await page.click('#go');
  assert.deepEqual(actions, [
    { action: 'install', opts: { autostart: true, desktop: false, games: true, launch: true, startmenu: true } },
  ]);

  // The list holds Windows' steps and follows them.
  assert.deepEqual(await stepKeys(page), INSTALL_STEPS);
  assert.deepEqual(await marks(page), ['', '', '', '', '', '', '']);
  await showStep(page, setStatus, 's_close', 10, en.s_close);
  assert.deepEqual(await marks(page), ['ok', 'now', '', '', '', '', '']);
  await showStep(page, setStatus, 's_short', 70, en.s_short);
  assert.deepEqual(await marks(page), ['ok', 'ok', 'ok', 'ok', 'now', '', '']);
  await showStep(page, setStatus, 's_done', 100, en.s_done);
  assert.deepEqual(await marks(page), ['ok', 'ok', 'ok', 'ok', 'ok', 'ok', 'now']);
  await setStatus({ step: 's_done', pct: 100, done: true });
  await page.locator('#la').waitFor();
  assert.equal(await page.textContent('.end h2'), en.ready);
  browser.assertClean(origin);
});

test('where a copy is installed: the stored choices on five switches, the removal with shortcuts and its steps', async (t) => {
  await wizards.layInstalled();
  const { page, browser, setStatus, actions, origin } = await openWizard(t);
  const en = await textsOf(page, 'en', 'windows');
  const mac = await textsOf(page, 'en', 'mac');
  const info = await page.evaluate(async () => (await fetch('/api/info' + location.search)).json());

  assert.equal(await page.textContent('.head'), en.already);
  assert.deepEqual(await labels(page), [en.o_auto, en.o_games, en.o_desktop, en.o_start, en.o_launch]);
  assert.deepEqual(await switchStates(page), statesOf({ ...info.defaults, ...info.stored }));
  assert.equal(await page.locator('#where').count(), 0, 'an installed copy stays where it is');

  await page.click('#un');
  assert.equal(await page.textContent('.lead'), en.un_sub);
  assert.notEqual(en.un_sub, mac.un_sub, 'Windows keeps the wording that names the shortcuts');
  await page.click('#ub');
  assert.deepEqual(actions, [{ action: 'uninstall', opts: { keep: true } }]);
  assert.deepEqual(await stepKeys(page), REMOVAL_STEPS);
  await showStep(page, setStatus, 'u_short', 25, en.u_short);
  assert.deepEqual(await marks(page), ['ok', 'now', '', '']);
  await showStep(page, setStatus, 'u_files', 70, en.u_files);
  assert.deepEqual(await marks(page), ['ok', 'ok', 'ok', 'now']);
  await setStatus({ step: 'u_done', pct: 100, done: true });
  await page.locator('.end #cl').waitFor();
  assert.equal(await page.textContent('.end h2'), en.u_done);
  browser.assertClean(origin);
});

// The removal's helper could not start: the removed view says a file is left and
// shows its path, and its heading, focused, is read with that sentence.
test('a removal that left a file names it in the removed view', async (t) => {
  await wizards.layInstalled();
  const { page, browser, setStatus, origin } = await openWizard(t);
  const en = await textsOf(page, 'en', 'windows');
  const left = `C:\\users\\${USER}\\AppData\\Local\\Programs\\mirvane-removed-4242.exe`;
  await page.click('#un');
  await page.click('#ub');
  await setStatus({ step: 'u_done', pct: 100, done: true, left });
  await page.locator('.end #detail').waitFor();
  assert.deepEqual(await page.evaluate(() => ({
    focused: document.activeElement.id,
    described: document.getElementById(document.activeElement.getAttribute('aria-describedby'))?.textContent,
    detail: document.getElementById('detail').textContent,
  })), { focused: 'eh', described: en.u_left, detail: left });
  browser.assertClean(origin);
});

test('"--uninstall" opens the removal with the Windows wording', async (t) => {
  const { wizard, page } = await openWizard(t, ['--uninstall']);
  assert.equal(new URL(wizard.address).searchParams.get('mode'), 'uninstall');
  assert.equal(await page.textContent('.lead'), (await textsOf(page, 'en', 'windows')).un_sub);
});
