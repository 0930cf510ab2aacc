// The page's heartbeat keeps the wizard, which ends itself after 30 silent seconds,
// alive while nobody touches the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { wizardSession } from './support/session.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a page left alone keeps the wizard alive past 30 seconds', async (t) => {
  const { wizard, browser, origin } = await wizardSession(t);
  const page = await browser.open(wizard.address);
  let beats = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/api/status') beats += 1;
  });
  await sleep(35000);
  assert.equal(wizard.running, true);
  assert.ok(beats >= 12, `${beats} status calls in 35 s`);
  assert.equal(await page.locator('#go').count(), 1);
  browser.assertClean(origin);
});
