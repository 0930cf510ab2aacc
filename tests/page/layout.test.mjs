// The look: the two-column and the narrow layout in both engines, reduced motion, the
// page icon.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ENGINES, waitForBurst } from './support/browser.mjs';
import { wizardSession } from './support/session.mjs';

for (const engine of ENGINES) {
  test(`two columns above 700 px, one column with a small hero row at 700 px and below (${engine})`, async (t) => {
    const { wizard, browser, origin } = await wizardSession(t, {}, { engine });
    const page = await browser.open(wizard.address);
    const measure = () => page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        columns: box('#card').top >= box('.hero').bottom ? 1 : 2,
        ratio: Math.round((box('#card').width / box('.hero').width) * 100) / 100,
        logo: box('#logo').width,
        heroDirection: style('.hero').flexDirection,
        title: style('#h1').fontSize,
        hidden: [style('#sub').display, style('#feats').display].join(),
        inset: style('.app').padding,
        mark: box('.brand').width,
      };
    });
    const wide = {
      columns: 2, ratio: 1.02, logo: 118, heroDirection: 'column', title: '34px', hidden: 'block,flex',
      inset: '22px 28px 20px', mark: 26,
    };
    const narrow = {
      columns: 1, ratio: 1, logo: 64, heroDirection: 'row', title: '22px', hidden: 'none,none',
      inset: '14px', mark: 26,
    };
    for (const [width, expected] of [[880, wide], [701, wide], [700, narrow], [560, narrow]]) {
      await page.setViewportSize({ width, height: 600 });
      assert.deepEqual(await measure(), expected, `${width} px`);
    }
    // The layout height: the card's own rise animation moves it by a fraction of a pixel
    // while it plays, which the transformed box would show as 391.99.
    assert.ok(await page.$eval('#card', (card) => card.offsetHeight >= 392));

    // The background and the hero are in motion when nothing asks otherwise.
    assert.ok(await page.evaluate(() => document.getAnimations().length) > 0);
    assert.equal(await page.$eval('link[rel="icon"]', (link) => link.getAttribute('href')), 'logo.svg');
    assert.deepEqual(await page.evaluate(() => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
      image.onerror = reject;
      image.src = 'logo.svg';
    })), [128, 128]);
    await browser.assertClean(origin);
  });
}

test('with reduced motion nothing styled moves, and the confetti still plays', async (t) => {
  const { wizard, browser, origin } = await wizardSession(t, { dittoDelay: 1 }, { reducedMotion: 'reduce' });
  const page = await browser.open(wizard.address);
  const moving = () => page.evaluate(() => document.getAnimations().map((a) => a.animationName ?? a.transitionProperty));
  assert.deepEqual(await moving(), []);
  await page.click('[data-o="launch"]');
  assert.deepEqual(await moving(), []);
  await page.click('#go');
  await page.locator('[data-k].now').waitFor();
  assert.deepEqual(await moving(), []);
  await page.locator('#la').waitFor({ timeout: 20000 });
  assert.deepEqual(await moving(), []);
  await waitForBurst(page, 1);
  browser.assertClean(origin);
});
