// The resident agent of the real binary on 127.0.0.1:47219: hand-off from a second
// launch, --autostart, /quit, a port held by something else, the end once the window
// is gone, and /game. The binary runs from the home Applications folder, where an
// installed copy lies, so no wizard starts.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import {
  SITE, Sandbox, agentAnswers, appAddress, processesMatching, request, silentListener, sleep, waitFor,
  windowAddress,
} from '../support/harness.mjs';
import { childrenOf } from '../support/process_probe.mjs';
import { VERSION } from '../support/version.mjs';

const GAMES_OFF = `{"app":"mirvane-desktop","key":"","since":0,"v":"${VERSION}"}\n`;
const CORS = {
  'access-control-allow-origin': SITE,
  'access-control-allow-private-network': 'true',
  'access-control-allow-methods': 'GET, OPTIONS',
  'cache-control': 'no-store',
  vary: 'Origin',
};

// A sandbox with a browser and an installed copy of the program.
async function installedBox(t, { browser = true } = {}) {
  const box = await Sandbox.forTest(t);
  if (browser) await box.installBrowser();
  const { exe } = await box.layBundle({ at: path.join(box.applications, 'Mirvane.app'), site: `${SITE}\n` });
  return { box, exe };
}

// Starts the agent and waits until it answers and, unless told otherwise, has asked
// for its window.
async function startAgent(box, exe, { args = [], windows = 1 } = {}) {
  const agent = await box.start(exe, args);
  await waitFor(agentAnswers, { what: 'the agent to answer /game' });
  if (windows) await box.waitForWindows(windows);
  return agent;
}

function windowAddresses(box) {
  return box.windowCalls().map(windowAddress).sort();
}

function pickCors(headers) {
  return Object.fromEntries(Object.keys(CORS).map((name) => [name, headers[name]]));
}

test('a second launch hands off to the agent, which opens its standard window', { timeout: 60_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  const agent = await startAgent(box, exe);

  const second = await box.start(exe);
  const { code } = await second.exit(10_000);
  await box.waitForWindows(2);
  await sleep(1_000);

  assert.equal(code, 0);
  assert.deepEqual(windowAddresses(box), [appAddress(SITE), appAddress(SITE)]);
  assert.ok(agent.running, 'the agent keeps running');
});

test('a second launch with an invite opens its own window beside the agent\'s', { timeout: 60_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  await startAgent(box, exe);

  const second = await box.start(exe, ['mirvane://invite/CODE42']);
  const { code } = await second.exit(10_000);
  await box.waitForWindows(3);
  await sleep(1_000);

  assert.equal(code, 0);
  assert.deepEqual(windowAddresses(box), [appAddress(SITE), appAddress(SITE), `${SITE}/i/CODE42`].sort());
  for (const call of box.windowCalls()) assert.ok(call.includes(`--user-data-dir=${box.profileDir}`));
});

test('with --autostart the agent opens no window until a later launch asks', { timeout: 60_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  await startAgent(box, exe, { args: ['--autostart'], windows: 0 });
  await sleep(1_500);
  assert.deepEqual(box.windowCalls(), []);

  const second = await box.start(exe, ['--autostart']);
  assert.equal((await second.exit(10_000)).code, 0);
  await box.waitForWindows(1);

  assert.deepEqual(windowAddresses(box), [appAddress(SITE)]);
});

test('an agent that runs no other program still reaps the `open` of each window it opens',
  { timeout: 60_000 }, async (t) => {
    // Detection off and no window to watch: the agent runs no `ps` at all.
    const { box, exe } = await installedBox(t);
    await box.writeFile(path.join(box.dataDir, 'prefs.json'), '{"games": false}');
    const agent = await startAgent(box, exe, { args: ['--autostart'], windows: 0 });
    for (let n = 1; n <= 2; n++) {
      assert.equal((await request({ path: '/open', headers: { 'X-Mirvane': '1' } })).status, 200);
      await box.waitForWindows(n);
    }

    // The agent's idle tick comes 8 s after its start and then every 10 s.
    await waitFor(() => {
      const { living, zombies } = childrenOf(agent.pid);
      return living.length + zombies.length === 0;
    }, { timeout: 25_000, what: 'the agent to reap the `open` of its last window' });
  });

test('arguments that only resemble --autostart still open the window', { timeout: 60_000 }, async (t) => {
  for (const arg of ['--autostart=1', '--Autostart']) {
    await t.test(arg, async (t) => {
      const { box, exe } = await installedBox(t);
      await startAgent(box, exe, { args: [arg] });
    });
  }
});

test('/open and /quit need the header; /quit ends the agent at once and the window stays',
  { timeout: 60_000 }, async (t) => {
    const { box, exe } = await installedBox(t);
    const agent = await startAgent(box, exe);

    for (const headers of [{}, { 'X-Mirvane': '2' }, { 'X-Mirvane': '11' }]) {
      assert.equal((await request({ path: '/open', headers })).status, 403);
      assert.equal((await request({ path: '/quit', headers })).status, 403);
    }
    assert.equal((await request({ path: '/quit', method: 'OPTIONS' })).status, 403);
    await sleep(500);
    assert.equal(box.windowCalls().length, 1, 'refused requests open nothing');
    assert.ok(agent.running, 'refused requests end nothing');

    // Whether the answer arrives before the process ends is the agent's choice.
    const answer = await request({ path: '/quit', headers: { 'x-mirvane': '1' } }).catch(() => null);
    if (answer) assert.deepEqual([answer.status, answer.body.toString()], [200, 'ok']);
    const { code } = await agent.exit(5_000);

    assert.equal(code, 0);
    assert.notEqual(processesMatching(`--user-data-dir=${box.profileDir}`).length, 0, 'the window stays open');
  });

test('with the agent port held by a silent listener the launch opens its window and ends',
  { timeout: 60_000 }, async (t) => {
    const { box, exe } = await installedBox(t);
    const listener = await silentListener();
    t.after(() => listener.close());

    const started = Date.now();
    const run = await box.start(exe, ['mirvane://i/HELD']);
    const { code } = await run.exit(20_000);
    // The hand-off waits out its 2 s time-out before it tries the port itself.
    const seconds = (Date.now() - started) / 1000;
    // The window is started without waiting for it, so it may log after the exit.
    await box.waitForWindows(1);
    await sleep(1_000);

    assert.equal(code, 0);
    assert.ok(seconds >= 1.9 && seconds < 10, `ended after ${seconds} s`);
    assert.deepEqual(windowAddresses(box), [`${SITE}/i/HELD`]);
  });

test('once its window is gone the agent ends after the seventh missed check', { timeout: 180_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  const agent = await startAgent(box, exe);
  const profileArg = `--user-data-dir=${box.profileDir}`;
  await waitFor(() => processesMatching(profileArg).length > 0, { what: 'the browser stand-in to run' });
  // Past the first check, which must find the window and keep the agent.
  await sleep(10_000);
  assert.ok(agent.running, 'the agent stays while its window is open');

  // Read afresh: the short-lived `open` that started the window is gone by now.
  const closed = Date.now();
  for (const { pid } of processesMatching(profileArg)) process.kill(pid, 'SIGTERM');
  const { code } = await agent.exit(120_000);
  const seconds = (Date.now() - closed) / 1000;

  assert.equal(code, 0);
  // Seven checks ten seconds apart: the first miss can come at once, the seventh not before 60 s.
  assert.ok(seconds >= 55, `ended ${seconds} s after the window closed, before seven misses`);
});

test('/game reports no game when the stored preferences turn detection off', { timeout: 60_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  await box.writeFile(path.join(box.dataDir, 'prefs.json'), '{"games": false}');
  await startAgent(box, exe);
  // The detector's first pass comes after 4 s; the answer must not change with it.
  await sleep(5_000);

  for (const method of ['GET', 'POST']) {
    const answer = await request({ path: '/game', method });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-type'], 'application/json');
    assert.equal(answer.body.length, 57);
    assert.equal(answer.body.toString(), GAMES_OFF);
  }
});

test('/game can be read from the site\'s origin and from no other', { timeout: 60_000 }, async (t) => {
  const { box, exe } = await installedBox(t);
  await startAgent(box, exe);
  const origin = { Origin: SITE };
  const preflightHeaders = { 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Private-Network': 'true' };

  const answer = await request({ path: '/game', headers: origin });
  const preflight = await request({ path: '/game', method: 'OPTIONS', headers: { ...origin, ...preflightHeaders } });
  assert.equal(answer.status, 200);
  assert.deepEqual(pickCors(answer.headers), CORS);
  assert.match(answer.body.toString(), /^\{"app":"mirvane-desktop","key":"[^"]*","since":\d+,"v":"7\.7\.0"\}\n$/);
  assert.equal(preflight.status, 204);
  assert.deepEqual(pickCors(preflight.headers), CORS);
  assert.equal(preflight.headers['content-type'], undefined);
  assert.equal(preflight.body.length, 0);

  const refused = [
    { Origin: 'https://evil.example' },
    { Origin: `${SITE}.evil.test` },
    { Origin: 'null' },
    { Host: 'rebound.example:47219' },
  ];
  for (const headers of refused) {
    for (const method of ['GET', 'OPTIONS']) {
      const foreign = await request({ path: '/game', method, headers: { ...headers, ...preflightHeaders } });
      const what = `${method} ${JSON.stringify(headers)}`;
      assert.equal(foreign.status, 403, what);
      assert.equal(foreign.body.length, 0, what);
      assert.deepEqual(Object.keys(foreign.headers).filter((name) => name.startsWith('access-control-')), [], what);
    }
  }
});
