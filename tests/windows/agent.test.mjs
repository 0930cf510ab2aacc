// The real Mirvane.exe under Wine, as a player on Windows starts the installed copy
// (any other copy sets up):
// its app window through the stand-in browser, the agent's /game with the same bytes
// as on Linux, a game seen and its end seen, also by the site's page in Linux's
// chromium, a second launch and an invite link handed
// to the running agent, a page's kept-alive connection across a /quit and the
// relaunch that takes the port, and the agent's end once its window is gone. The user
// folder has non-ASCII letters throughout.
import assert from 'node:assert/strict';
import http from 'node:http';
import { test } from 'node:test';
import { chromium } from 'playwright-core';

import {
  SITE, agentAnswers, openSitePage, processesMatching, request, sleep, startDemoSite, waitFor,
} from '../support/harness.mjs';
import { PROFILE, WineBox } from './wine_box.mjs';

const VERSION = process.env.MIRVANE_VERSION;
const APP = appAddress(SITE);
const WINDOW_ARGS = [`--user-data-dir=${PROFILE}`, '--no-first-run', '--no-default-browser-check',
  '--class=Mirvane', '--disable-features=Translate'];

function appAddress(site) {
  return `${site}/app/?desktop=windows`;
}

function windowCall(address) {
  return ['browser', `--app=${address}`, ...WINDOW_ARGS];
}

async function startAgent(t, site = SITE) {
  const box = await WineBox.forTest(t);
  const exe = await box.layInstalled(site);
  const agent = box.start(exe);
  await waitFor(agentAnswers, { timeout: 60_000, what: 'the agent to answer /game' });
  await waitFor(async () => (await box.browserCalls()).length === 1, { timeout: 30_000, what: 'the app window' });
  return { box, exe, agent };
}

test('the agent opens its app window and answers /game as on Linux', { timeout: 180_000 }, async (t) => {
  const { box } = await startAgent(t);

  assert.deepEqual(await box.browserCalls(), [windowCall(APP)]);
  const answer = await request({ path: '/game', headers: { Origin: SITE } });
  assert.equal(answer.status, 200);
  assert.equal(answer.body.toString(), `{"app":"mirvane-desktop","key":"","since":0,"v":"${VERSION}"}\n`);
  assert.equal(answer.headers['access-control-allow-origin'], SITE);
  assert.equal(answer.headers['access-control-allow-private-network'], 'true');
  assert.equal(answer.headers.vary, 'Origin');
  const foreign = await request({ path: '/game', headers: { Origin: 'https://elsewhere.example' } });
  assert.equal(foreign.status, 403);
  const wrongHost = await request({ path: '/game', headers: { Host: 'attacker.example:47219' } });
  assert.equal(wrongHost.status, 403);
});

test('a running cs2.exe is seen within a pass, on the site\'s page in chromium too, and its end', { timeout: 180_000 }, async (t) => {
  const site = await startDemoSite();
  t.after(() => site.server.kill());
  const { box } = await startAgent(t, site.address);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  t.after(() => browser.close());
  const page = await browser.newPage();
  // The page a Windows player's app window opens, read from the site's origin.
  await openSitePage(page, appAddress(site.address));
  await waitFor(async () => (await page.locator('#game').textContent()) === 'nothing',
    { timeout: 25_000, what: 'the page to read the agent' });

  const game = await box.startGame('cs2.exe', 600);
  const key = async () => JSON.parse((await request({ path: '/game' })).body).key;
  const shown = () => page.locator('#game').textContent();
  // The first pass comes 4 s after the start, then one every 10 s; the page reads
  // every 10 s.
  await waitFor(async () => (await key()) === 'cs2', { timeout: 25_000, interval: 500, what: 'cs2 to be seen' });
  await waitFor(async () => (await shown()) === 'cs2', { timeout: 25_000, interval: 250, what: 'the page to show cs2' });
  assert.equal(await page.locator('#agent').textContent(), `companion mirvane-desktop ${VERSION}`);
  game.child.kill('SIGKILL');
  await waitFor(async () => (await key()) === '', { timeout: 25_000, interval: 500, what: 'the end of cs2' });
  await waitFor(async () => (await shown()) === 'nothing', { timeout: 25_000, interval: 250, what: 'the page to show the end' });
});

test('a second launch and an invite link reach the running agent', { timeout: 180_000 }, async (t) => {
  const { box, exe, agent } = await startAgent(t);

  const second = box.start(exe);
  assert.equal((await second.exit(60_000)).code, 0);
  const invite = box.start(exe, ['mirvane://invite/AB12cd']);
  assert.equal((await invite.exit(60_000)).code, 0);
  await waitFor(async () => (await box.browserCalls()).length === 4, { timeout: 30_000, what: 'four windows' });

  // The first window, one from the agent for each later launch, and the invite's own.
  const addresses = (await box.browserCalls()).map((call) => call[1]).sort();
  assert.deepEqual(addresses, [`--app=${APP}`, `--app=${APP}`, `--app=${APP}`, `--app=${SITE}/i/AB12cd`]);
  assert.ok(agent.running, 'the agent keeps running');
});

// How a kept-alive socket of the pool ends: 'reset', 'closed', or 'open' when it has
// not ended within the wait.
function socketEnd(socket, wait) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve('open'), wait);
    let reset = false;
    socket.on('error', (error) => { reset ||= error.code === 'ECONNRESET'; });
    socket.once('close', () => { clearTimeout(timer); resolve(reset ? 'reset' : 'closed'); });
  });
}

test('a /quit ends the page\'s kept-alive connection and the relaunched copy takes the port', { timeout: 180_000 }, async (t) => {
  const { box, exe, agent } = await startAgent(t);
  // The site's page reads /game over a connection its browser keeps alive.
  const pool = new http.Agent({ keepAlive: true, maxSockets: 1 });
  t.after(() => pool.destroy());
  const game = await request({ path: '/game', headers: { Origin: SITE }, agent: pool });
  assert.equal(game.status, 200);
  const freeSockets = () => Object.values(pool.freeSockets).flat();
  await waitFor(() => freeSockets().length === 1, { timeout: 1_000, what: 'the /game connection to be kept alive' });
  const [kept] = freeSockets();
  // Within the agent's 5 s read time-out, which would end the connection on its own.
  const keptEnd = socketEnd(kept, 4_000);

  // As the installation of a later copy asks, which reads the answer before the agent ends.
  const quit = await request({ path: '/quit', headers: { 'X-Mirvane': '1' } });
  assert.deepEqual([quit.status, quit.body.toString()], [200, 'ok']);
  assert.equal(await keptEnd, 'reset');
  assert.equal((await agent.exit(10_000)).code, 0);
  assert.notEqual(processesMatching(`--user-data-dir=${PROFILE}`).length, 0, 'the window stays open');

  const relaunched = box.start(exe);
  await waitFor(agentAnswers, { timeout: 60_000, what: 'the relaunched copy to answer /game' });
  await waitFor(async () => (await box.browserCalls()).length === 2, { timeout: 30_000, what: 'its window' });
  assert.ok(relaunched.running, 'the relaunched copy is the agent');
});

test('once its window is gone the agent ends after the seventh missed check', { timeout: 240_000 }, async (t) => {
  const { agent } = await startAgent(t);
  const profileArg = `--user-data-dir=${PROFILE}`;
  // Past the first check, which must find the window and keep the agent.
  await sleep(12_000);
  assert.ok(agent.running, 'the agent stays while its window is open');

  const closed = Date.now();
  for (const { pid } of processesMatching(profileArg)) process.kill(pid, 'SIGKILL');
  const { code } = await agent.exit(150_000);
  const seconds = (Date.now() - closed) / 1000;

  assert.equal(code, 0);
  // Seven checks ten seconds apart: the first miss can come at once, the seventh not before 60 s.
  assert.ok(seconds >= 55, `ended ${seconds} s after the window closed, before seven misses`);
});
