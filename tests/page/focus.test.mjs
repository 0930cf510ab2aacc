// Keyboard focus in every view, in both engines: Tab reaches each control of the view,
// and the focused control draws a ring; a click draws none. Safari before 15.4 has no
// :focus-visible and drops every rule that names it, as a page made so is seen here.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ENGINES, steerPage } from './support/browser.mjs';
import { installed } from './support/installed.mjs';
import { wizardSession } from './support/session.mjs';

// Runs in the page: the controls Tab should reach, in the order of the document, each
// named by its id or its switch.
function controls() {
  const name = (el) => el.id || `[data-o="${el.dataset.o}"]`;
  return [...document.querySelectorAll('select, button, [tabindex="0"], a[href]')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0).map(name);
}

// Runs in the page: the focused control, and whether it draws a ring around it.
function focused() {
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  const style = getComputedStyle(el);
  const ring = style.boxShadow.split(/,(?![^(]*\))/).some((shadow) => /\b0px 0px 0px [1-9]/.test(shadow))
    || (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0);
  return { name: el.id || `[data-o="${el.dataset.o}"]`, ring };
}

// Runs in the page: drops every rule whose selector names :focus-visible, as a browser
// that lacks the selector does.
function withoutFocusVisible() {
  for (const sheet of document.styleSheets) {
    for (let i = sheet.cssRules.length - 1; i >= 0; i -= 1) {
      if (sheet.cssRules[i].selectorText?.includes(':focus-visible')) sheet.deleteRule(i);
    }
  }
}

// Tabs round the view from where the page put its focus until every control of the
// view was reached, each one focused drawing a ring. Past the last control a browser
// may give focus to its own window (WebKit's toolbar) before the first one; the round
// ends on a control, so that the page keeps the keyboard.
async function tabThrough(page, view) {
  const expected = await page.evaluate(controls);
  const seen = [];
  const names = new Set();
  for (let press = 0; press < expected.length + 2 && names.size < expected.length; press += 1) {
    await page.keyboard.press('Tab');
    const now = await page.evaluate(focused);
    if (!now) continue;
    seen.push(now);
    names.add(now.name);
  }
  assert.deepEqual(expected.filter((name) => !names.has(name)), [], `${view}: reached ${[...names]}`);
  assert.deepEqual(seen.filter((control) => !control.ring).map((control) => control.name), [],
    `${view}: focused without a ring`);
}

const clicked = (page, selector) => page.click(selector).then(() => page.evaluate(focused));

for (const engine of ENGINES) {
  test(`Tab shows a ring on every control of the install, progress, done and error views (${engine})`, async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, {}, { engine, reducedMotion: 'reduce' });
    let page = await browser.open(wizard.address);
    let setStatus = await steerPage(page);
    await tabThrough(page, 'install');

    // A click on a switch gives it focus and no ring; Tab from there draws one again.
    assert.deepEqual(await clicked(page, '[data-o="launch"]'), { name: '[data-o="launch"]', ring: false });
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.evaluate(focused), { name: 'go', ring: true });

    await page.click('#go');
    await setStatus({ step: 's_copy', pct: 20 });
    await page.locator('[data-k="s_copy"].now').waitFor();
    await tabThrough(page, 'progress');
    await setStatus({ step: 's_done', pct: 100, done: true });
    await page.locator('#la').waitFor();
    await tabThrough(page, 'done');

    await page.close();
    page = await browser.open(wizard.address);
    setStatus = await steerPage(page);
    await setStatus({ step: 's_copy', pct: 20, error: 'e_copy|' });
    await page.click('#go');
    await page.locator('#re').waitFor();
    await tabThrough(page, 'error');
    await browser.assertClean(origin);
  });

  test(`Tab shows a ring on every control of the installed copy's views (${engine})`, async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, { prepareHome: installed() },
      { engine, reducedMotion: 'reduce' });
    const page = await browser.open(wizard.address);
    const setStatus = await steerPage(page);
    await tabThrough(page, 'already');
    await page.click('#un');
    await tabThrough(page, 'uninstall');
    await page.click('#ub');
    await setStatus({ step: 'u_done', pct: 100, done: true });
    await page.locator('.end #cl').waitFor();
    await tabThrough(page, 'removed');
    await browser.assertClean(origin);
  });

  test(`without :focus-visible, as in Safari before 15.4, Tab still shows the rings (${engine})`, async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, { prepareHome: installed() },
      { engine, reducedMotion: 'reduce' });
    const page = await browser.open(wizard.address);
    await page.evaluate(withoutFocusVisible);
    await tabThrough(page, 'already');
    await page.click('#un');
    await tabThrough(page, 'uninstall');
    await browser.assertClean(origin);
  });
}
