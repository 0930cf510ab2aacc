// The error view: a copy that fails into both Applications folders, an address the
// service refuses, and an error detail, which is shown as text and never as markup.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { switchStates, textsOf } from './support/browser.mjs';
import { wizardSession } from './support/session.mjs';
import { withToken } from './support/wizard.mjs';

// /Applications is out of reach for the program's user already; an Applications
// folder of the home that only root may write makes the second copy fail as well.
const unwritableHomeApplications = async (home) => {
  const folder = path.join(home, 'Applications');
  await fs.mkdir(folder);
  await fs.chmod(folder, 0o555);
};

test('a copy that fails shows e_copy; Try again keeps the options; Close ends the wizard', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { prepareHome: unwritableHomeApplications });
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');
  await page.click('[data-o="games"]');
  await page.press('[data-o="autostart"]', 'Enter');
  const chosen = await switchStates(page);
  assert.deepEqual(Object.fromEntries(Object.entries(chosen).map(([name, s]) => [name, s.on])),
    { autostart: true, games: false, launch: true });

  await page.click('#go');
  await page.locator('#re').waitFor({ timeout: 20000 });
  assert.equal(await page.textContent('.end h2'), en.err);
  assert.equal(await page.textContent('.end .txt'), "Couldn't copy the file");
  assert.equal(await page.locator('.detail').count(), 0);
  assert.equal(await page.textContent('#re'), en.retry);
  assert.equal(await page.textContent('#cl'), en.close);
  assert.equal(await page.$eval('#logo', (logo) => logo.classList.contains('busy')), false);

  // Try again: the install view as it was, and a second run fails the same way.
  await page.click('#re');
  assert.deepEqual(await switchStates(page), chosen);
  assert.equal(await page.textContent('.note'), en.mac_move);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'go');
  await page.click('#go');
  await page.locator('#re').waitFor({ timeout: 20000 });

  await Promise.all([page.waitForEvent('close'), page.click('#cl')]);
  assert.deepEqual(await wizard.exited, { code: 0, signal: null });
  assert.ok(!(await wizard.calls()).some((call) => call[0] === 'open' && call[1] === '-n'));
  browser.assertClean(origin);
});

test('an address without a valid token shows the English error view in an empty frame', async (t) => {
  // Every language source but the failed info call points away from English.
  const { wizard, browser, context, origin } = await wizardSession(
    t, { env: { LANG: 'de_DE.UTF-8' } }, { locale: 'de-DE' });
  await context.addInitScript(() => {
    if (location.protocol === 'http:') localStorage.setItem('mv_lang', 'fr');
  });
  const cases = [
    // address, what follows the error view
    [withToken(wizard.address), 'retry'],
    [withToken(wizard.address, '0'.repeat(32)), 'close'],
    [withToken(wizard.address, wizard.address.match(/t=(\w+)/)[1].toUpperCase()), 'close'],
  ];
  for (const [address, then] of cases) {
    const page = await browser.open(address);
    assert.deepEqual(await page.evaluate(() => ({
      h2: document.querySelector('.end h2').textContent,
      txt: document.querySelector('.end .txt').textContent,
      details: document.querySelectorAll('.detail').length,
      retry: document.getElementById('re').textContent,
      hero: ['h1', 'sub', 'feats', 'ver'].map((id) => document.getElementById(id).textContent).join(''),
      options: document.getElementById('lang').options.length,
      lang: document.documentElement.lang,
    })), {
      h2: 'Something went wrong', txt: "Couldn't create the folder", details: 0, retry: 'Try again',
      hero: '', options: 0, lang: 'en',
    }, address);

    if (then === 'retry') {
      // Nothing is known: every switch off, and no notice line.
      await page.click('#re');
      assert.deepEqual(await switchStates(page), {
        autostart: { on: false, aria: 'false' },
        games: { on: false, aria: 'false' },
        launch: { on: false, aria: 'false' },
      });
      assert.equal(await page.locator('.note').count(), 0);
    } else {
      // The service refuses the close action; the window closes all the same.
      await Promise.all([page.waitForEvent('close'), page.click('#cl')]);
    }
  }
  assert.equal(wizard.running, true);
  browser.assertClean(origin);
});

test('an error detail appears as text in a left-to-right box, also in a right-to-left language', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { prepareHome: unwritableHomeApplications });
  const detail = '<img src=x onerror="window.injected=1">/Applications/Mirvane.app: Permission denied';
  // The service's own answers, with a detail that the real installation never gives.
  await context.route((url) => url.pathname === '/api/status', async (route) => {
    const response = await route.fetch();
    const status = await response.json();
    if (status.error) status.error += detail;
    await route.fulfill({ response, json: status });
  });
  const page = await browser.open(wizard.address);
  await page.selectOption('#lang', 'ar');
  await page.click('#go');
  await page.locator('#re').waitFor({ timeout: 20000 });
  const ar = await textsOf(page, 'ar');
  assert.equal(await page.textContent('.end .txt'), ar.e_copy);
  assert.equal(await page.textContent('.detail'), detail);
  assert.equal(await page.$eval('.detail', (box) => getComputedStyle(box).direction), 'ltr');
  assert.equal(await page.evaluate(() => document.dir), 'rtl');
  assert.equal(await page.locator('#card img').count(), 0);
  assert.equal(await page.evaluate(() => window.injected), undefined);

  // Close is attempted on a dead connection: the window closes all the same.
  await context.route((url) => url.pathname === '/api/do', (route) => route.abort());
  await Promise.all([page.waitForEvent('close'), page.click('#cl')]);
  browser.assertClean(origin);
});

test('status answers the installation never gives: pct above 100, an unknown key, error with done', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t);
  let status = { step: '', pct: 0, done: false, error: '' };
  await context.route((url) => url.pathname === '/api/status', (route) => route.fulfill({ json: status }));
  await context.route((url) => url.pathname === '/api/do', (route) => route.fulfill({ json: {} }));
  const page = await browser.open(wizard.address);
  const en = await textsOf(page, 'en');
  await page.click('#go');

  status = { step: 's_copy', pct: 130.5, done: false, error: '' };
  await page.waitForFunction(() => document.getElementById('pc').textContent === '131');
  assert.deepEqual(await page.evaluate(() => ({
    offset: document.getElementById('bar').style.strokeDashoffset,
    st: document.getElementById('st').textContent,
    marks: [...document.querySelectorAll('[data-k]')].map((item) => item.className),
  })), { offset: '0', st: en.s_copy, marks: ['ok', 'now', '', ''] });

  // The error wins over done, and no done view follows it.
  status = { step: 's_copy', pct: 100, done: true, error: 'e_nokey|' };
  await page.locator('#re').waitFor();
  await page.waitForTimeout(700);
  assert.deepEqual(await page.evaluate(() => ({
    h2: document.querySelector('.end h2').textContent,
    txt: document.querySelector('.end .txt').textContent,
    details: document.querySelectorAll('.detail').length,
    done: document.querySelectorAll('#la').length,
  })), { h2: en.err, txt: '', details: 0, done: 0 });
  browser.assertClean(origin);
});
