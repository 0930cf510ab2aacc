// The demo site's page in Debian's chromium against the real agent: a page of the site
// reads "/game" and shows the game; a page of any other loopback origin gets nothing
// it can read; a page on a host name rebound to 127.0.0.1 is refused.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';

import {
  AGENT_PORT, Sandbox, agentAnswers, appAddress, openSitePage, request, startDemoSite, waitFor,
} from '../support/harness.mjs';

const GAME = 'terraria';
const REBOUND = 'rebound.test';

async function demoSite(t) {
  const site = await startDemoSite();
  t.after(() => site.server.kill());
  return site.address;
}

// An installed agent for `site` with game detection on, while a game runs.
async function startAgent(t, site) {
  const box = await Sandbox.forTest(t);
  await box.installBrowser();
  const { exe } = await box.layBundle({ at: path.join(box.applications, 'Mirvane.app'), site: `${site}\n` });
  await box.writeFile(path.join(box.dataDir, 'prefs.json'), '{"games": true}');
  await box.startGame(GAME);
  await box.start(exe);
  await waitFor(agentAnswers, { what: 'the agent to answer /game' });
}

// The game the agent reports, asked as a local program asks: without an Origin.
async function agentGame() {
  return JSON.parse((await request({ path: '/game' })).body).key;
}

// The page's own fetch of "/game": what a script of that page can learn.
function readFromPage(page) {
  return page.evaluate((address) => fetch(address, { cache: 'no-store' }).then(
    async (res) => ({ status: res.status, body: await res.text() }),
    (error) => ({ rejected: error.name }),
  ), `http://127.0.0.1:${AGENT_PORT}/game`);
}

test('only the site\'s own pages read /game in a real browser', { timeout: 120_000 }, async (t) => {
  const site = await demoSite(t);
  const other = await demoSite(t);
  await startAgent(t, site);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    // A rebinding attacker's name, made to resolve to the loopback address.
    args: ['--no-sandbox', `--host-resolver-rules=MAP ${REBOUND} 127.0.0.1`],
  });
  t.after(() => browser.close());

  await t.test('the site\'s app page shows the game', async () => {
    const page = await browser.newPage();
    await openSitePage(page, appAddress(site));
    // The process list is the whole machine's: a known game that other work runs may be
    // the one the agent reports. The page must show whichever that is.
    await waitFor(async () => {
      const key = await agentGame();
      return key !== '' && (await page.locator('#game').textContent()) === key;
    }, { timeout: 30_000, interval: 250, what: 'the site\'s page to show the agent\'s game' });
    const read = await readFromPage(page);
    assert.equal(read.status, 200);
    assert.notEqual(JSON.parse(read.body).key, '');
  });

  await t.test('a page of another loopback origin reads nothing', async () => {
    const sitePort = new URL(site).port;
    for (const origin of [other, `http://localhost:${sitePort}`]) {
      const page = await browser.newPage();
      await openSitePage(page, appAddress(origin));
      assert.deepEqual(await readFromPage(page), { rejected: 'TypeError' }, origin);
      await waitFor(async () => (await page.locator('#game').textContent()) === 'unknown',
        { what: `the page of ${origin} to give up` });
      await page.close();
    }
  });

  await t.test('a page on a rebound host name is refused', async () => {
    const page = await browser.newPage();
    // A document of the rebound name's origin on the agent port: here the agent's own
    // 404, where an attacker's page loaded before the name was re-pointed would be.
    const landing = await page.goto(`http://${REBOUND}:${AGENT_PORT}/`);
    assert.equal(landing.status(), 404);
    // Same-origin, so the page's script could read any answer and sends no Origin:
    // only the Host names the page, and it gets nothing.
    const read = await page.evaluate(() => fetch('/game', { cache: 'no-store' }).then(async (res) => ({
      status: res.status, body: await res.text(),
    })));
    assert.deepEqual(read, { status: 403, body: '' });
  });
});
