// The wizard's window goes with the wizard: after every action that ends the wizard
// (Close, Launch, Open, and an installation that opens the app), the page asks the
// browser to close its window once the wizard has ended, and a page whose wizard is
// gone stops calling it. Where the browser refuses to close the window (a tab of the
// default browser), the page stays on its last view without errors piling up.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordPage } from './support/browser.mjs';
import { installed } from './support/installed.mjs';
import { wizardSession } from './support/session.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The browser refuses to close the window, as it refuses for a tab it did not open
// by script; the page's asks are recorded.
function refuseClose() {
  if (location.protocol !== 'http:') return;
  window.closeAsked = [];
  window.close = () => { window.closeAsked.push(performance.now()); };
}

// Install with "Open after installing" switched off, and wait for the done view.
async function installAndStay(page) {
  await page.click('[data-o="launch"]');
  await page.click('#go');
  await page.locator('#la').waitFor({ timeout: 20000 });
}

const ENDINGS = [
  ['Launch on the done view', {}, async (page) => {
    await installAndStay(page);
    await page.click('#la');
  }],
  ['Close on the done view', {}, async (page) => {
    await installAndStay(page);
    await page.click('#cl');
  }],
  ['Open where Mirvane is installed', { prepareHome: installed() }, (page) => page.click('#op')],
  ['an installation that opens the app', {}, async (page) => {
    await page.click('#go');
    await page.locator('#la').waitFor({ timeout: 20000 });
  }],
];

test('every action that ends the wizard closes its window; a page whose wizard is gone stops its timers',
  async (t) => {
    for (const [name, wizardOptions, act] of ENDINGS) {
      await t.test(name, async (t) => {
        const { wizard, browser, context, origin } = await wizardSession(t, wizardOptions);
        await recordPage(context);
        await context.addInitScript(refuseClose);
        const page = await browser.open(wizard.address);
        await act(page);
        assert.deepEqual(await wizard.exited, { code: 0, signal: null });
        await page.waitForFunction(() => window.closeAsked.length > 0, null, { timeout: 5000 });
        const view = await page.innerHTML('#card');
        // Two heartbeats' time: nothing more is sent, and the last view stays as it was.
        await sleep(4500);
        const { asked, sentSince } = await page.evaluate(() => {
          const lastAsk = window.closeAsked.at(-1);
          return { asked: window.closeAsked, sentSince: window.calls.filter((call) => call.at > lastAsk).length };
        });
        assert.equal(sentSince, 0, `calls after the window was asked to close (at ${asked.join(', ')} ms)`);
        const last = await page.evaluate(() => window.calls.at(-1));
        assert.equal(last.answer, undefined, 'the page asks to close once the wizard no longer answers');
        assert.equal(await page.innerHTML('#card'), view);
        browser.assertClean(origin);
      });
    }
  });

test('the window that the browser lets the page close closes after Launch', async (t) => {
  const { wizard, browser, origin } = await wizardSession(t);
  const page = await browser.open(wizard.address);
  await installAndStay(page);
  const closed = page.waitForEvent('close', { timeout: 10000 });
  await page.click('#la');
  assert.deepEqual(await wizard.exited, { code: 0, signal: null });
  await closed;
  browser.assertClean(origin);
});
