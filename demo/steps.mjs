// The steps both demos take the same way, whichever platform runs the program: the
// report lines, the wizard clicked through in a headless chromium, and the site's app
// page read until it shows the game.
import { openSitePage, request, waitFor, windowAddress } from '../tests/support/harness.mjs';

export function say(text) {
  console.log(`demo: ${text}`);
}

/**
 * The address of the latest window asked for on `address` (its start), and matching
 * `also` when given; `calls` gives the browser's calls so far, each an argument vector.
 */
export async function windowWith(calls, address, also = /(?:)/) {
  const wanted = (call) => windowAddress(call)?.startsWith(address) && also.test(windowAddress(call));
  const call = await waitFor(async () => (await calls()).filter(wanted).at(-1),
    { timeout: 20_000, what: `an app window on ${address}` });
  return windowAddress(call);
}

/** The game the resident agent reports now. */
export async function currentGame() {
  const answer = await request({ path: '/game', timeout: 2_000 });
  return JSON.parse(answer.body).key;
}

// Clicks through the wizard in a headless chromium and reports each state of its
// progress view once, as the page draws it: the percentage and the status line are
// read together inside the page whenever either changes, and the reading stops with
// the progress view.
export async function walkWizard(browser, address) {
  const page = await browser.newPage({ viewport: { width: 880, height: 600 } });
  await page.exposeFunction('reportProgress', (state) => say(`  ${state}`));
  await page.goto(address);
  await page.locator('#go').waitFor();
  say(`the wizard shows "${await page.locator('#h1').textContent()}"; clicking Install`);
  await page.evaluate(() => {
    let last = '';
    new MutationObserver(() => {
      const percent = document.getElementById('pc');
      const status = document.getElementById('st');
      if (!percent || !status) return;
      const state = `${percent.textContent}% ${status.textContent}`;
      if (state !== last) window.reportProgress((last = state));
    }).observe(document.getElementById('card'), { subtree: true, childList: true, characterData: true });
  });
  await page.click('#go');
  await page.locator('#la').waitFor({ timeout: 30_000 });
  say('installed; the wizard starts the installed copy and ends');
}

/** Opens the site's app page and waits until it shows `game`. */
export async function showSitePage(browser, address, game) {
  const page = await browser.newPage();
  await openSitePage(page, address);
  const text = await waitFor(async () => {
    const shown = await page.locator('#game').textContent();
    return shown === game && shown;
  }, { timeout: 30_000, interval: 500, what: `the site's page to show ${game}` });
  say(`the site's app page (${address}) shows: now playing ${text}`);
}
