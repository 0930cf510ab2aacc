// Which language the page starts in, the selector, and right-to-left mirroring (in both
// engines).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ENGINES, recordPage, switchStates, textsOf } from './support/browser.mjs';
import { wizardSession } from './support/session.mjs';
import { VERSION } from '../support/version.mjs';

const CIRC = 439.8;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the page shows of its language: the attributes, the selector, the stored code
// and the hero, against what the catalogue gives for that language.
async function languageShown(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    selected: document.getElementById('lang').value,
    stored: localStorage.getItem('mv_lang'),
    title: document.getElementById('h1').textContent,
    pill: document.getElementById('ver').textContent,
    chips: [...document.querySelectorAll('#feats .chip')].map((chip) => chip.textContent),
  }));
}

async function expectedFor(page, code) {
  const texts = await textsOf(page, code);
  return {
    lang: code,
    dir: 'ltr',
    selected: code,
    stored: code,
    title: texts.welcome,
    pill: `${texts.version} ${VERSION}`,
    chips: await page.evaluate((c) => [...FEAT[c]], code),
  };
}

const startCases = [
  // name, program environment, browser locale, stored code, blank the info's lang, expected
  ['the system language', { LANG: 'de_DE.UTF-8' }, 'en-US', null, false, 'de'],
  ['a stored choice before the system language', { LANG: 'de_DE.UTF-8' }, 'en-US', 'fr', false, 'fr'],
  ['an unknown stored code is passed over', { LANG: 'de_DE.UTF-8' }, 'en-US', 'xyz', false, 'de'],
  ['a locale that names no language leaves it to the language list',
    { LANG: 'C.UTF-8', MIRVANE_STANDIN_LANGUAGES: 'tr' }, 'pt-BR', null, false, 'tr'],
  ['the browser language with a region part', {}, 'pt-BR', null, true, 'pt'],
];

for (const [name, env, locale, stored, blankLang, expected] of startCases) {
  test(`the page starts in ${expected}: ${name}`, async (t) => {
    const { wizard, browser, context, origin } = await wizardSession(t, { env }, { locale });
    if (stored) {
      await context.addInitScript((code) => {
        if (location.protocol === 'http:') localStorage.setItem('mv_lang', code);
      }, stored);
    }
    if (blankLang) {
      // The program always reports a language; only this way is the browser's consulted.
      await context.route((url) => url.pathname === '/api/info', async (route) => {
        const response = await route.fetch();
        await route.fulfill({ response, json: { ...(await response.json()), lang: '' } });
      });
    }
    const page = await browser.open(wizard.address);
    assert.deepEqual(await languageShown(page), await expectedFor(page, expected));
    // Each language's name in its own language, and the selector named in the one in effect.
    assert.deepEqual(
      await page.$$eval('#lang option',
        (options) => options.map((option) => [option.value, option.textContent, option.lang])),
      await page.evaluate(() => Object.keys(L).map((code) => [code, LANG_NAMES[code], code])));
    assert.equal(await page.$eval('#lang', (select) => select.getAttribute('aria-label')),
      await page.evaluate((code) => ASSISTIVE_TEXTS.language[code], expected));
    browser.assertClean(origin);
  });
}

for (const engine of ENGINES) {
  test(`right-to-left languages mirror the layout; a change keeps the options and redraws (${engine})`, async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, {}, { engine });
    const page = await browser.open(wizard.address);
    await page.click('[data-o="games"]');
    const options = await switchStates(page);
    const layout = () => page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const knob = (name) => box(`[data-o="${name}"] .knob`).left - box(`[data-o="${name}"] .sw`).left;
      return {
        dir: document.documentElement.dir,
        heroFirst: box('.hero').left < box('#card').left,
        knobOff: knob('games'),
        knobOn: knob('launch'),
        chevron: getComputedStyle(document.getElementById('lang')).backgroundPositionX,
      };
    });

    for (const [code, dir] of [['ar', 'rtl'], ['ku', 'ltr'], ['fa', 'rtl'], ['en', 'ltr'], ['ur', 'rtl']]) {
      // The card's view is drawn anew with its fade-in, which may have ended already:
      // WebKit's choice from the menu may take longer than a fade lasts.
      await page.$eval('#card .view', (view) => { view.dataset.old = ''; });
      await page.selectOption('#lang', code);
      assert.ok(await page.$eval('#card .view', (view) => !('old' in view.dataset)
        && view.getAnimations().some((animation) => animation.animationName === 'rise')),
      `${code}: the card's fade-in replays`);
      await sleep(400); // the knob's slide
      const shown = await layout();
      const rtl = dir === 'rtl';
      assert.equal(shown.dir, dir, code);
      assert.equal(shown.heroFirst, !rtl, code);
      // 3 px from the start edge of the 40 px track when off, 17 px towards the end when on.
      assert.deepEqual([shown.knobOff, shown.knobOn], rtl ? [20, 3] : [3, 20], code);
      assert.equal(shown.chevron, rtl ? '11px' : 'calc(100% - 11px)', code);
      assert.deepEqual(await switchStates(page), options, code);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'go', code);
    }
    await browser.assertClean(origin);
  });
}

test('a language change in the progress view starts the view afresh', async (t) => {
  const { wizard, browser, context, origin } = await wizardSession(t, { dittoDelay: 2 });
  await recordPage(context);
  const page = await browser.open(wizard.address);
  const [en, de] = [await textsOf(page, 'en'), await textsOf(page, 'de')];
  await page.click('[data-o="launch"]');
  await page.click('#go');
  await page.waitForFunction((text) => document.getElementById('st').textContent === text, en.s_copy);
  await page.selectOption('#lang', 'de');
  await page.locator('#la').waitFor({ timeout: 30000 });

  const log = await page.evaluate(() => window.progressLog);
  const afresh = log.findIndex((entry) => entry.st === de.installing);
  assert.deepEqual(log[afresh], { offset: CIRC, pc: '0', st: de.installing, marks: ['', '', '', ''] });
  // The ring catches up with the next answer; the status line and the marks only
  // with the next step.
  assert.deepEqual(log[afresh + 1], { offset: 351.84, pc: '20', st: de.installing, marks: ['', '', '', ''] });
  assert.deepEqual(log.at(-1), { offset: 0, pc: '100', st: de.s_done, marks: ['ok', 'ok', 'ok', 'ok'] });
  assert.equal(await page.textContent('.end h2'), de.ready);
  browser.assertClean(origin);
});
