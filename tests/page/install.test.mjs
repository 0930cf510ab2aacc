// The install flow in the browser against the real program: options, the progress
// view stepping through the installation, the done view and its buttons.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  recordPage, steerStatus, switchStates, textsOf, waitForBurst, waitForBurstEnd,
} from './support/browser.mjs';
import { wizardSession } from './support/session.mjs';
import { SITE } from './support/wizard.mjs';
import { NOBODY, chownTree, dropsPrivileges } from '../support/harness.mjs';
import { VERSION } from '../support/version.mjs';

const CIRC = 439.8;

test('install view, progress through the steps, done view, launch', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { dittoDelay: 1 });
  await recordPage(context);
  const actions = [];
  context.on('request', (request) => {
    if (new URL(request.url()).pathname === '/api/do') actions.push(request.postDataJSON());
  });
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');

  // The install view with the service's defaults and the platform's notice.
  assert.equal(await page.textContent('#h1'), en.welcome);
  assert.equal(await page.textContent('#ver'), `${en.version} ${VERSION}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'go');
  assert.deepEqual(await page.$$eval('[data-o]', (rows) => rows.map((row) => row.textContent)),
    [en.o_auto, en.o_games, en.o_launch]);
  assert.deepEqual(await switchStates(page), {
    autostart: { on: false, aria: 'false' }, games: { on: true, aria: 'true' }, launch: { on: true, aria: 'true' },
  });
  assert.equal(await page.textContent('.note'), en.mac_move);
  assert.equal(await page.textContent('.legal'), en.legal.replace('{terms}', en.terms));
  assert.equal(await page.textContent('#terms'), en.terms);

  // Autostart on, and launch off so that the done view stays.
  await page.click('[data-o="autostart"]');
  await page.click('[data-o="launch"]');
  await page.click('#go');

  // The progress view, empty at first.
  assert.equal(await page.$eval('#bar', (bar) => bar.style.strokeDasharray), String(CIRC));
  assert.equal(await page.$eval('#logo', (logo) => logo.classList.contains('busy')), true);
  assert.deepEqual(await page.$$eval('[data-k]', (items) => items.map((item) => item.dataset.k)),
    ['s_prep', 's_copy', 's_cfg', 's_reg']);
  await page.waitForFunction((text) => document.getElementById('st').textContent === text, en.s_copy);

  await page.locator('#la').waitFor({ timeout: 20000 });
  const log = await page.evaluate(() => window.progressLog);
  assert.deepEqual(log[0], { offset: CIRC, pc: '0', st: en.installing, marks: ['', '', '', ''] });

  assert.deepEqual(actions[0], {
    action: 'install', opts: { autostart: true, desktop: false, games: true, launch: false, startmenu: false },
  });
  for (const entry of log) {
    const pct = Number(entry.pc);
    assert.ok(Math.abs(entry.offset - CIRC * (1 - Math.min(100, pct) / 100)) < 0.011, JSON.stringify(entry));
  }
  // The status line walks the steps in order. The preparation lasts 0.4 s and may fall
  // between two polls on a busy machine; the copy, slowed down, cannot be missed.
  const order = ['installing', 's_prep', 's_copy', 's_cfg', 's_reg', 's_done'].map((key) => en[key]);
  const seen = log.map((entry) => entry.st).filter((st, i, all) => st !== all[i - 1]);
  const positions = seen.map((st) => order.indexOf(st));
  assert.ok(positions.every((p, i) => p >= 0 && (i === 0 || p > positions[i - 1])), seen.join(' / '));
  assert.ok(seen.includes(en.s_copy), seen.join(' / '));
  assert.deepEqual(log.find((entry) => entry.st === en.s_copy).marks, ['ok', 'now', '', '']);
  const last = log.at(-1);
  assert.deepEqual([last.pc, last.st, last.marks], ['100', en.s_done, ['ok', 'ok', 'ok', 'ok']]);

  // The done view; the progress timer has stopped, the slow heartbeat goes on.
  assert.equal(await page.textContent('.end h2'), en.ready);
  assert.equal(await page.textContent('.end .txt'), en.ready_sub);
  // A Mac installation makes no desktop icon.
  assert.equal(en.ready_sub, 'Open it anytime from Launchpad or your Applications folder.');
  assert.equal(await page.textContent('#la'), en.launch);
  assert.equal(await page.textContent('#cl'), en.close);
  assert.equal(await page.$eval('#logo', (logo) => logo.classList.contains('busy')), false);
  await waitForBurst(page, 1);
  // Counted by the timers themselves, not by the calls' times: on a loaded machine a
  // late heartbeat and the next one on time may fall within one period.
  assert.deepEqual(await page.evaluate(() => [...window.intervals.values()]), [2000]);

  // A language change draws the done view afresh and plays the burst again.
  await page.selectOption('#lang', 'de');
  const de = await textsOf(page, 'de');
  assert.equal(await page.textContent('.end h2'), de.ready);
  await waitForBurst(page, 2);

  // Launch: the button says so at once, and the service opens the installed copy and ends.
  await page.click('#la');
  assert.equal(await page.textContent('#la'), de.opening);
  assert.deepEqual(await page.$eval('#la', (button) => [button.disabled, button.getAttribute('aria-disabled')]),
    [false, 'true']);
  assert.deepEqual(await wizard.exited, { code: 0, signal: null });
  assert.deepEqual(actions.at(-1), { action: 'launch' });
  assert.ok((await wizard.calls()).some((call) =>
    call.join(' ') === `open -n ${wizard.home}/Applications/Mirvane.app`));
  browser.assertClean(origin);
});

test('one progress timer polls every 300 ms, the done view waits 450 ms, the burst follows the rules', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t);
  await recordPage(context);
  const page = await browser.open(wizard.address);
  await page.click('[data-o="launch"]');
  await page.click('#go');
  await page.locator('#la').waitFor({ timeout: 20000 });
  // Both moments are taken inside the page: the first answer that says done, and the
  // first appearance of the done view. Polls overlap when answers are slow, so the first
  // done to arrive need not belong to the first call that asked.
  const [answerAt, viewAt] = await page.evaluate(() => [
    Math.min(...window.calls.filter((call) => call.answer?.done === true).map((call) => call.answeredAt)),
    window.doneViewAt]);
  assert.ok(viewAt - answerAt >= 440, `${viewAt - answerAt} ms`);
  // From the install action to the call that was answered with done; a second timer
  // would double the count, a slower one halve it.
  const { polls, periods } = await page.evaluate(() => {
    const from = window.calls.find((call) => call.path === '/api/do').at;
    const to = window.calls.find((call) => call.answer?.done === true).at;
    return {
      polls: window.calls.filter((call) => call.path === '/api/status' && call.at > from && call.at <= to).length,
      periods: (to - from) / 300,
    };
  });
  assert.ok(polls >= periods / 2 && polls <= periods + 1, `${polls} status calls in ${periods} periods of 300 ms`);

  const canvas = await page.$eval('#conf', (c) => [c.width, c.height, getComputedStyle(c).pointerEvents]);
  assert.deepEqual(canvas, [880, 600, 'none']);
  // 110 frames of 90 pieces, then a clean canvas.
  await waitForBurstEnd(page, 110 * 90);
  browser.assertClean(origin);
});

test('option switches answer clicks, Space and Enter, and nothing else', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t);
  const page = await browser.open(wizard.address);
  await page.evaluate(() => {
    window.prevented = [];
    document.addEventListener('keydown', (event) => window.prevented.push(event.defaultPrevented));
  });
  const state = async (name) => (await switchStates(page))[name];
  const row = '[data-o="autostart"]';
  assert.equal(await page.$eval(row, (el) => [el.getAttribute('role'), el.tabIndex].join()), 'switch,0');

  const cases = [
    // action, expected "on" afterwards, key default prevented
    [() => page.click(`${row} .lbl`), true],
    [() => page.click(`${row} .tile`), false],
    [() => page.press(row, 'Space'), true, true],
    [() => page.press(row, 'Enter'), false, true],
    [() => page.press(row, 'a'), false, false],
    [() => page.press(row, 'ArrowDown'), false, false],
  ];
  for (const [act, on, prevented] of cases) {
    await page.evaluate(() => { window.prevented = []; });
    await act();
    assert.deepEqual(await state('autostart'), { on, aria: String(on) });
    if (prevented !== undefined) assert.deepEqual(await page.evaluate(() => window.prevented), [prevented]);
  }
  assert.deepEqual(await page.evaluate(() => [window.scrollY, document.scrollingElement.scrollTop]), [0, 0]);

  // Tab reaches every row, in order, before the button.
  await page.focus('#lang');
  const order = [];
  for (let i = 0; i < 5; i += 1) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.dataset.o || document.activeElement.id));
  }
  assert.deepEqual(order, ['autostart', 'games', 'launch', 'go', 'terms']);
  browser.assertClean(origin);
});

test("the terms link opens the site's legal page in a new window", async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t);
  const page = await browser.open(wizard.address);
  assert.equal(await page.$eval('#terms', (link) => link.href), `${SITE}/legal#kosullar`);
  const [request] = await Promise.all([
    context.waitForEvent('request', (r) => r.url().startsWith(SITE)),
    page.click('#terms'),
  ]);
  assert.equal(request.url(), `${SITE}/legal`);
  assert.equal(page.url(), wizard.address);
  browser.assertClean(origin);
});

// A removal that kept the data leaves the choices behind: the next installation starts
// from them and stores what its switches show.
test('the choices a removal kept are where the next installation starts', async (t) => {
  const data = (home) => path.join(home, 'Library', 'Application Support', 'Mirvane');
  const { wizard, browser, origin } = await wizardSession(t, {
    prepareHome: async (home) => {
      await fs.mkdir(data(home), { recursive: true });
      await fs.writeFile(path.join(data(home), 'prefs.json'), JSON.stringify({ games: false, autostart: false }));
      if (dropsPrivileges) await chownTree(home, NOBODY);
    },
  });
  const page = await browser.open(wizard.address);
  assert.equal(await page.locator('#un').count(), 0, 'no copy is installed');
  assert.deepEqual(await switchStates(page), {
    autostart: { on: false, aria: 'false' }, games: { on: false, aria: 'false' }, launch: { on: true, aria: 'true' },
  });
  await page.click('[data-o="launch"]');
  await page.click('#go');
  await page.locator('#la').waitFor({ timeout: 20000 });
  const prefs = JSON.parse(await fs.readFile(path.join(data(wizard.home), 'prefs.json'), 'utf8'));
  assert.deepEqual([prefs.games, prefs.autostart], [false, false]);
  browser.assertClean(origin);
});

// Where the done view sends the user follows the shortcuts the installation made: on
// Windows the desktop icon only when that shortcut was made; a Mac's copy is in
// Launchpad whatever the choices. The Windows edition's info document is given to the
// page of this wizard; the installation's answers are the test's.
test('the done view names the way to open the app that the installation made', async (t) => {
  const windows = {
    platform: 'windows', dir: 'C:/Users/someone/AppData/Local/Programs/Mirvane',
    defaults: { autostart: false, desktop: true, games: true, launch: false, startmenu: true },
    stored: {},
  };
  const cases = [
    // name, info fields, switches clicked, key of the line shown
    ['Windows, both shortcuts', windows, [], 'ready_sub'],
    ['Windows, the Desktop shortcut alone', windows, ['startmenu'], 'ready_sub'],
    ['Windows, the Start menu alone', windows, ['desktop'], 'ready_start'],
    ['Windows, neither shortcut', windows, ['desktop', 'startmenu'], 'ready_none'],
    // The Mac's own options: no shortcut is made.
    ['Mac', {}, ['launch'], 'ready_sub'],
  ];
  for (const [name, info, clicks, key] of cases) {
    await t.test(name, async (t) => {
      const { wizard, browser, context, origin } = await wizardSession(t);
      await context.route((url) => url.pathname === '/api/info', async (route) => {
        const response = await route.fetch();
        await route.fulfill({ response, json: { ...(await response.json()), ...info } });
      });
      const setStatus = await steerStatus(context);
      const page = await browser.open(wizard.address);
      for (const option of clicks) await page.click(`[data-o="${option}"]`);
      await page.click('#go');
      setStatus({ step: 's_done', pct: 100, done: true });
      await page.locator('#la').waitFor();
      const platform = info.platform ?? 'mac';
      assert.equal(await page.textContent('.end .txt'), (await textsOf(page, 'en', platform))[key]);
      // A language change keeps the line the installation chose.
      await page.selectOption('#lang', 'tr');
      assert.equal(await page.textContent('.end .txt'), (await textsOf(page, 'tr', platform))[key]);
      await context.unrouteAll({ behavior: 'ignoreErrors' });
      browser.assertClean(origin);
    });
  }
});
