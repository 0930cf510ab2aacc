// The page's heartbeat keeps the wizard, which ends itself after 30 silent seconds,
// alive while nobody touches the page; while an action runs, the progress poll takes
// its place. The page's timers run on a clock the test moves (paused from the page's
// start), so that half a minute passes in moments; every call still goes over real
// HTTP to the real wizard.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { sleep } from '../support/harness.mjs';
import { wizardSession } from './support/session.mjs';

const START = new Date('2026-01-05T09:00:00Z').getTime();

// A wizard and its page, the page's clock standing still until the test moves it.
async function pageOnStoppedClock(t, wizardOptions) {
  const session = await wizardSession(t, wizardOptions);
  // Installed, the clock runs on from START; it stops a minute later, well ahead of the
  // real moments this takes. No page of the wizard exists yet: its own begins there.
  await session.context.clock.install({ time: START });
  await session.context.clock.pauseAt(START + 60_000);
  const page = await session.browser.open(session.wizard.address);
  return { ...session, page, calls: statusCalls(page) };
}

// The page's calls to /api/status: how many went out, and the statuses of the answers.
function statusCalls(page) {
  const calls = { sent: 0, answers: [] };
  const isStatus = (request) => new URL(request.url()).pathname === '/api/status';
  page.on('request', (request) => {
    if (isStatus(request)) calls.sent += 1;
  });
  page.on('requestfinished', async (request) => {
    if (isStatus(request)) calls.answers.push((await request.response()).status());
  });
  return calls;
}

// The statuses of every call sent so far, once all have been answered.
async function answered(calls) {
  for (const end = Date.now() + 10000; calls.answers.length < calls.sent && Date.now() < end;) await sleep(20);
  return calls.answers;
}

test('a page left alone calls every 2 s, past the 30 silent seconds that would end the wizard', async (t) => {
  const { wizard, browser, page, calls, origin } = await pageOnStoppedClock(t);
  assert.equal(calls.sent, 0);
  await page.clock.runFor(2000);
  assert.deepEqual(await answered(calls), [200]);
  await page.clock.runFor(33000);
  assert.deepEqual(await answered(calls), Array(17).fill(200));
  assert.equal(wizard.running, true);
  assert.equal(await page.locator('#go').count(), 1);
  browser.assertClean(origin);
});

test('while an action runs the poll calls every 300 ms and the heartbeat keeps still', async (t) => {
  // The copy takes long enough for the whole run of the clock below to fall inside it.
  const { browser, page, calls, origin } = await pageOnStoppedClock(t, { dittoDelay: 5 });
  await page.click('#go');
  await page.clock.runFor(3000);
  const answers = await answered(calls);
  assert.deepEqual(answers, Array(10).fill(200));
  assert.equal(await page.locator('#go').count(), 0);
  browser.assertClean(origin);
});
