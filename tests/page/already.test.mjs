// The wizard page where Mirvane is installed already: the view that offers the update
// (or the repair) with the stored choices, opening the installed copy, and the way to
// the removal, its progress and its last view; and the page of --uninstall.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { steerStatus, switchStates, textsOf } from './support/browser.mjs';
import { installed } from './support/installed.mjs';
import { wizardSession } from './support/session.mjs';
import { JUST_BEFORE, OLDER_VERSION, VERSION } from '../support/version.mjs';

// What the page sent to /api/do, in order.
function recordActions(context) {
  const actions = [];
  context.on('request', (request) => {
    if (new URL(request.url()).pathname === '/api/do') actions.push(request.postDataJSON());
  });
  return actions;
}

const on = async (page) => Object.fromEntries(Object.entries(await switchStates(page)).map(([k, s]) => [k, s.on]));

test('the already installed view starts from the stored choices and updates with them', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t,
    { prepareHome: installed({ version: OLDER_VERSION, autostart: true, games: false }) });
  await steerStatus(context);
  const actions = recordActions(context);
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');

  assert.equal(await page.textContent('.head'), en.already);
  assert.equal(await page.textContent('.vers'), `${en.version} ${OLDER_VERSION} \u2192 ${VERSION}`);
  assert.equal(await page.$eval('.vers bdi', (bdi) => bdi.dir), 'ltr');
  assert.deepEqual(await on(page), { autostart: true, games: false, launch: true });
  assert.equal(await page.textContent('#go'), en.update);
  assert.equal(await page.textContent('#op'), en.open);
  assert.equal(await page.textContent('#un'), en.uninstall);
  assert.equal(await page.textContent('.note'), en.mac_move);
  assert.equal(await page.textContent('.legal'), en.legal.replace('{terms}', en.terms));
  // The view is announced by its heading, which takes the focus.
  assert.equal(await page.evaluate(() => document.activeElement.className), 'head');
  // The hero and the version pill are the first installation's.
  assert.equal(await page.textContent('#h1'), en.welcome);
  assert.equal(await page.textContent('#ver'), `${en.version} ${VERSION}`);

  // A language change keeps the view and the switches.
  await page.selectOption('#lang', 'de');
  const de = await textsOf(page, 'de');
  assert.deepEqual([await page.textContent('.head'), await page.textContent('#go')], [de.already, de.update]);
  assert.deepEqual(await on(page), { autostart: true, games: false, launch: true });

  await page.click('#go');
  await page.locator('#bar').waitFor();
  assert.deepEqual(await page.$$eval('[data-k]', (items) => items.map((item) => item.dataset.k)),
    ['s_prep', 's_copy', 's_cfg', 's_reg']);
  assert.deepEqual(actions, [{
    action: 'install', opts: { autostart: true, desktop: false, games: false, launch: true, startmenu: false },
  }]);
  await context.unrouteAll({ behavior: 'ignoreErrors' });
  browser.assertClean(origin);
});

// A version line of the already installed view: the versions after the word, or, for
// a download older than the copy, the sentence that says so with both.
const versionLine = (en, shown) => `${en.version} ${shown}`;
const downgradeLine = (installedVersion) => (en) =>
  en.d_vers.replace('{version}', VERSION).replace('{installed}', installedVersion);

test('update for an older installed copy, repair for the same or an unknown one, a downgrade for a newer one',
  async (t) => {
    const [major, minor, patch] = VERSION.split('.').map(Number);
    const newer = `${major + 10}.0.0`;
    const patchAbove = `${major}.${minor}.${patch + 1}`;
    const cases = [
      // installed version, identifier, main button, version line
      [JUST_BEFORE, undefined, 'update', (en) => versionLine(en, `${JUST_BEFORE} \u2192 ${VERSION}`)],
      [`${VERSION}.0`, undefined, 'repair', (en) => versionLine(en, VERSION)],  // a missing part counts as 0
      [VERSION, undefined, 'repair', (en) => versionLine(en, VERSION)],
      [newer, undefined, 'd_install', downgradeLine(newer)],  // newer, with more digits
      [patchAbove, undefined, 'd_install', downgradeLine(patchAbove)],
      [`${major - 1}.${minor + 2}.10`, undefined, 'update',
        (en) => versionLine(en, `${major - 1}.${minor + 2}.10 \u2192 ${VERSION}`)],
      [`${newer}-beta`, undefined, 'repair', (en) => versionLine(en, `${newer}-beta \u2192 ${VERSION}`)],
      [OLDER_VERSION, 'com.example.other', 'repair', (en) => versionLine(en, VERSION)],
    ];
    for (const [version, id, button, line] of cases) {
      await t.test(`${version}${id ? ' of ' + id : ''}`, async (t) => {
        const { wizard, browser, origin } = await wizardSession(t, { prepareHome: installed({ version, id }) });
        const page = await browser.open(wizard.address);
        const en = await textsOf(page, 'en');
        assert.equal(await page.textContent('#go'), en[button]);
        assert.equal(await page.textContent('.vers'), line(en));
        browser.assertClean(origin);
      });
    }
  });

// An older download over a newer copy says so, and asks in the card, naming both
// versions, before it replaces anything: Cancel leads back as it was, Replace installs
// with the switches shown.
test('a downgrade asks before it replaces the newer copy; Cancel leads back, Replace installs', async (t) => {
  const newer = `${Number(VERSION.split('.')[0]) + 1}.0.0`;
  const { wizard, browser, context, origin } = await wizardSession(t,
    { prepareHome: installed({ version: newer, autostart: true }) });
  await steerStatus(context);
  const actions = recordActions(context);
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');
  const bdis = () => page.$$eval('#card bdi', (all) => all.map((bdi) => [bdi.textContent, bdi.dir]));

  assert.equal(await page.textContent('.head'), en.already);
  assert.equal(await page.textContent('.vers'), downgradeLine(newer)(en));
  assert.deepEqual(await bdis(), [[VERSION, 'ltr'], [newer, 'ltr']]);
  assert.equal(await page.textContent('#go'), en.d_install);
  await page.click('[data-o="games"]');

  // The question, named by both versions, has the focus; nothing was sent.
  await page.click('#go');
  const question = en.d_ask.replace('{installed}', newer).replace('{version}', VERSION);
  assert.equal(await page.textContent('#eh'), question);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'eh');
  assert.deepEqual(await page.$$eval('#card button', (buttons) => buttons.map((b) => [b.id, b.textContent])),
    [['rp', en.d_replace], ['ca', en.cancel]]);
  assert.deepEqual(actions, []);
  // In another language, the question is asked in its words, the numbers unchanged.
  await page.selectOption('#lang', 'ar');
  const ar = await textsOf(page, 'ar');
  assert.equal(await page.textContent('#eh'), ar.d_ask.replace('{installed}', newer).replace('{version}', VERSION));
  await page.selectOption('#lang', 'en');

  await page.click('#ca');
  assert.equal(await page.textContent('.head'), en.already);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'head');
  assert.deepEqual(await on(page), { autostart: true, games: false, launch: true });
  assert.deepEqual(actions, []);

  await page.click('#go');
  await page.click('#rp');
  await page.locator('#bar').waitFor();
  assert.deepEqual(actions, [{
    action: 'install', opts: { autostart: true, desktop: false, games: false, launch: true, startmenu: false },
  }]);
  await context.unrouteAll({ behavior: 'ignoreErrors' });
  browser.assertClean(origin);
});

test('Open starts the installed copy in the home folder and ends the wizard', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { prepareHome: installed() });
  const actions = recordActions(context);
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');
  await page.click('#op');
  assert.equal(await page.textContent('#op'), en.opening);
  // It waits focusable, said to be unavailable, rather than disabled.
  assert.deepEqual(await page.$eval('#op', (button) => [button.disabled, button.getAttribute('aria-disabled')]),
    [false, 'true']);
  assert.deepEqual(await wizard.exited, { code: 0, signal: null });
  assert.deepEqual(actions, [{ action: 'open' }]);
  assert.ok((await wizard.calls()).some((call) =>
    call.join(' ') === `open -n ${wizard.home}/Applications/Mirvane.app`));
  browser.assertClean(origin);
});

test('the uninstall view, Cancel back, the removal steps, the last view without confetti', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { prepareHome: installed({ autostart: true }) });
  const setStatus = await steerStatus(context);
  const actions = recordActions(context);
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');

  // A switch changed here is still changed after a look at the removal.
  await page.click('[data-o="games"]');
  await page.click('#un');
  assert.equal(await page.textContent('.head'), en.un_title);
  assert.equal(await page.textContent('.lead'), en.un_sub);
  assert.deepEqual(await page.$$eval('[data-o]', (rows) => rows.map((row) => [row.dataset.o, row.textContent])),
    [['keep', en.un_keep]]);
  assert.deepEqual(await on(page), { keep: true });
  assert.equal(await page.textContent('#ub'), en.uninstall);
  assert.equal(await page.$eval('#ub', (b) => getComputedStyle(b).backgroundColor), 'rgb(214, 52, 60)');
  assert.equal(await page.textContent('#ca'), en.cancel);
  // The focus is on the heading: a stray Enter removes nothing.
  assert.equal(await page.evaluate(() => document.activeElement.className), 'head');
  assert.equal(await page.locator('.legal, .note').count(), 0);

  await page.click('#ca');
  assert.equal(await page.textContent('.head'), en.already);
  assert.deepEqual(await on(page), { autostart: true, games: false, launch: true });

  await page.click('#un');
  await page.press('[data-o="keep"]', 'Space');
  assert.deepEqual(await on(page), { keep: false });
  // The browser reports the page's request after the click has returned.
  const asked = context.waitForEvent('request', { predicate: (request) => new URL(request.url()).pathname === '/api/do' });
  await page.click('#ub');
  await asked;
  assert.deepEqual(actions, [{ action: 'uninstall', opts: { keep: false } }]);
  assert.deepEqual(await page.$$eval('[data-k]', (items) => items.map((item) => item.dataset.k)),
    ['u_close', 'u_reg', 'u_files']);
  assert.equal(await page.textContent('#st'), en.u_close);
  assert.equal(await page.$eval('#logo', (logo) => logo.classList.contains('busy')), true);

  // The status line starts with the first step's text; the marks tell when a step arrived.
  for (const [step, pct, marks] of [['u_close', 10, 'now,,'], ['u_reg', 40, 'ok,now,'], ['u_files', 70, 'ok,ok,now']]) {
    setStatus({ step, pct });
    await page.waitForFunction((expected) => [...document.querySelectorAll('[data-k]')].map(
      (item) => (item.classList.contains('ok') ? 'ok' : item.classList.contains('now') ? 'now' : '')).join() === expected,
    marks);
    assert.equal(await page.textContent('#st'), en[step]);
    assert.equal(await page.textContent('#pc'), String(pct));
  }
  setStatus({ step: 'u_done', pct: 100, done: true });
  await page.locator('#cl').waitFor();
  assert.equal(await page.textContent('.end h2'), en.u_done);
  assert.equal(await page.textContent('.end .txt'), en.u_bye);
  assert.deepEqual(await page.$$eval('.end button', (buttons) => buttons.map((b) => b.id)), ['cl']);
  await page.selectOption('#lang', 'fr');
  assert.equal(await page.textContent('.end h2'), (await textsOf(page, 'fr')).u_done);
  assert.equal(await page.evaluate(() => window.confetti.bursts), 0);
  await context.unrouteAll({ behavior: 'ignoreErrors' });
  browser.assertClean(origin);
});

test('Try again leads back to where the failed action began: the update or the removal', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { prepareHome: installed() });
  const setStatus = await steerStatus(context);
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');
  await page.click('[data-o="autostart"]');
  setStatus({ step: 's_copy', pct: 20, error: 'e_copy|' });
  await page.click('#go');
  await page.locator('#re').waitFor();
  assert.equal(await page.textContent('.end .txt'), en.e_copy);
  setStatus({});
  await page.click('#re');
  assert.equal(await page.textContent('.head'), en.already);
  assert.deepEqual(await on(page), { autostart: true, games: true, launch: true });

  await page.click('#un');
  await page.click('[data-o="keep"]');
  setStatus({ step: 'u_files', pct: 70, error: 'e_files|/Applications/Mirvane.app: Permission denied' });
  await page.click('#ub');
  await page.locator('#re').waitFor();
  assert.equal(await page.textContent('.end h2'), en.err);
  assert.equal(await page.textContent('.end .txt'), en.e_files);
  assert.equal(await page.textContent('.detail'), '/Applications/Mirvane.app: Permission denied');
  setStatus({});
  await page.click('#re');
  assert.equal(await page.textContent('.head'), en.un_title);
  assert.deepEqual(await on(page), { keep: false });
  await context.unrouteAll({ behavior: 'ignoreErrors' });
  browser.assertClean(origin);
});

test('--uninstall opens the removal, which really removes; Cancel there closes the window', async (t) => {
  await t.test('the removal', async (t) => {
    const { wizard, browser, origin } = await wizardSession(t,
      { args: ['--uninstall'], prepareHome: installed({ autostart: true, removable: true }) });
    assert.match(wizard.address, /&mode=uninstall$/);
    const page = await browser.open(wizard.address);
    const en = await textsOf(page, 'en');
    assert.equal(await page.textContent('.head'), en.un_title);
    await page.click('#ub');
    await page.locator('#cl').waitFor({ timeout: 20000 });
    assert.equal(await page.textContent('.end h2'), en.u_done);
    const home = (...parts) => path.join(wizard.home, ...parts);
    const present = (file) => fs.lstat(file).then(() => true, () => false);
    assert.equal(await present(home('Applications', 'Mirvane.app')), false);
    assert.equal(await present(home('Library', 'LaunchAgents', 'app.mirvane.desktop.plist')), false);
    // Keep is on unless switched off.
    assert.equal(await present(home('Library', 'Application Support', 'Mirvane', 'prefs.json')), true);
    await Promise.all([page.waitForEvent('close'), page.click('#cl')]);
    assert.deepEqual(await wizard.exited, { code: 0, signal: null });
    browser.assertClean(origin);
  });
  await t.test('Cancel', async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, { args: ['--uninstall'], prepareHome: installed() });
    const page = await browser.open(wizard.address);
    await Promise.all([page.waitForEvent('close'), page.click('#ca')]);
    assert.deepEqual(await wizard.exited, { code: 0, signal: null });
    browser.assertClean(origin);
  });
});
