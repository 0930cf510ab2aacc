// The real binary under faults of its surroundings: a process list that cannot be
// read, a data directory it may not write, a copy that breaks off, an agent killed
// outright, two launches at once and a wizard page that goes away mid-install.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import {
  SITE, Sandbox, agentAnswers, appAddress, request, sleep, standinsSource, waitFor, windowAddress,
} from '../support/harness.mjs';

const GAMES_OFF_KEY = '"key":""';
const WIZARD_ADDRESS = /^http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=install$/;

async function installedBox(t) {
  const box = await Sandbox.forTest(t);
  await box.installBrowser();
  const { exe } = await box.layBundle({ at: path.join(box.applications, 'Mirvane.app'), site: `${SITE}\n` });
  return { box, exe };
}

async function writeScript(file, body) {
  await fsp.writeFile(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
}

// A search path like the sandbox's whose folders hold every program but ps.
async function pathWithoutPs(box) {
  const dir = path.join(box.root, 'no-ps');
  await fsp.mkdir(dir);
  for (const name of await fsp.readdir('/usr/bin')) {
    if (name !== 'ps') await fsp.symlink(path.join('/usr/bin', name), path.join(dir, name));
  }
  return `${box.bin}:${dir}`;
}

test('without a readable process list /game reports no game and later launches still hand off',
  { timeout: 120_000 }, async (t) => {
    const setups = {
      'ps fails': async (box) => { await writeScript(path.join(box.bin, 'ps'), 'echo broken >&2; exit 1'); return {}; },
      'ps never ends': async (box) => { await writeScript(path.join(box.bin, 'ps'), 'exec sleep 600'); return {}; },
      'ps is missing': async (box) => ({ PATH: await pathWithoutPs(box) }),
    };
    for (const [name, setup] of Object.entries(setups)) {
      await t.test(name, async (t) => {
        const { box, exe } = await installedBox(t);
        const env = await setup(box);
        const agent = await box.start(exe, [], { env });
        await waitFor(agentAnswers, { what: 'the agent to answer /game' });
        await box.waitForWindows(1);
        // Past the detector's first pass at 4 s.
        await sleep(5_000);
        const game = await request({ path: '/game', timeout: 2_000 });
        assert.equal(game.status, 200);
        assert.ok(game.body.toString().includes(GAMES_OFF_KEY), game.body.toString());

        const second = await box.start(exe, [], { env });
        assert.equal((await second.exit(10_000)).code, 0);
        await box.waitForWindows(2);
        assert.ok(agent.running);
      });
    }
  });

test('an unwritable data directory keeps prefs.json and site.url whole and the window still opens',
  { timeout: 60_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    const prefsFile = path.join(box.dataDir, 'prefs.json');
    const siteFile = path.join(box.dataDir, 'site.url');
    const earlierPrefs = '{\n  "games": false,\n  "autostart": true,\n  "last_check": 7,\n  "lang": "tr"\n}';
    await box.writeFile(prefsFile, earlierPrefs);
    await box.writeFile(siteFile, 'https://earlier.example\n');
    // The launch copies the bundle's newer address into the data directory.
    const { exe } = await box.layBundle({ site: 'https://newer.example\n' });
    await fsp.chmod(box.dataDir, 0o555);
    try {
      const agent = await box.start(exe, ['--no-install']);
      const [call] = await box.waitForWindows(1);
      await waitFor(agentAnswers, { what: 'the agent to answer /game' });

      assert.equal(windowAddress(call), appAddress('https://newer.example'));
      assert.equal(await box.readFile(siteFile), 'https://earlier.example\n');
      assert.equal(await box.readFile(prefsFile), earlierPrefs);
      assert.deepEqual((await fsp.readdir(box.dataDir)).sort(), ['prefs.json', 'site.url']);
      // The preferences that could still be read apply: detection is off.
      assert.ok((await request({ path: '/game' })).body.toString().includes(GAMES_OFF_KEY));
      assert.ok(agent.running);
    } finally {
      // The clean-up must be able to empty the folder.
      await fsp.chmod(box.dataDir, 0o755);
    }
  });

test('the agent killed outright while its window is open is taken over by the next launch',
  { timeout: 60_000 }, async (t) => {
    const { box, exe } = await installedBox(t);
    const first = await box.start(exe);
    await waitFor(agentAnswers, { what: 'the first agent to answer' });
    await box.waitForWindows(1);

    process.kill(first.pid, 'SIGKILL');
    await first.exit(5_000);
    assert.equal(await agentAnswers(), false);

    const second = await box.start(exe);
    await waitFor(agentAnswers, { what: 'the new agent to answer' });
    await box.waitForWindows(2);
    const third = await box.start(exe);
    assert.equal((await third.exit(10_000)).code, 0);
    await box.waitForWindows(3);
    assert.ok(second.running, 'the new launch is the agent');
  });

test('of two launches at the same instant exactly one becomes the agent and each gets its window',
  { timeout: 120_000 }, async (t) => {
    for (let round = 0; round < 5; round++) {
      await t.test(`round ${round + 1}`, async (t) => {
        const { box, exe } = await installedBox(t);
        const runs = await Promise.all([box.start(exe), box.start(exe)]);
        await waitFor(agentAnswers, { what: 'an agent to answer' });
        const ended = await Promise.race(runs.map((run) => run.ended));
        await box.waitForWindows(2);
        await sleep(1_500);

        assert.equal(ended.code, 0);
        assert.equal(runs.filter((run) => run.running).length, 1, 'one agent runs on');
        assert.deepEqual(box.windowCalls().map(windowAddress), [appAddress(SITE), appAddress(SITE)]);
      });
    }
  });

test('an install goes on when the page goes away, and the watchdog ends the wizard afterwards',
  { timeout: 90_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    await writeScript(path.join(box.bin, 'ditto'), `sleep 3\nexec "${standinsSource()}/ditto" "$@"`);
    const { bundle, exe } = await box.layBundle({ site: `${SITE}\n` });
    const wizard = await box.start(exe);
    const [call] = await box.waitForWindows(1);
    const [, port, token] = WIZARD_ADDRESS.exec(windowAddress(call)) ?? [];

    const reply = await request({
      port: Number(port), method: 'POST', path: `/api/do?t=${token}`,
      body: JSON.stringify({ action: 'install', opts: { autostart: true } }),
    });
    assert.equal(reply.status, 200);
    const lastCall = Date.now();
    // The page is gone: no request follows.
    const { code } = await wizard.exit(45_000);
    const seconds = (Date.now() - lastCall) / 1000;

    assert.equal(code, 0);
    assert.ok(seconds > 30, `ended ${seconds} s after the last request`);
    const installed = path.join(box.applications, 'Mirvane.app');
    for (const file of ['Contents/MacOS/Mirvane', 'Contents/Info.plist', 'Contents/Resources/site.url']) {
      assert.deepEqual(await fsp.readFile(path.join(installed, file)), await fsp.readFile(path.join(bundle, file)), file);
    }
    assert.match(await box.readFile(path.join(box.dataDir, 'prefs.json')), /"autostart": true/);
    assert.notEqual(await box.readFile(path.join(box.home, 'Library', 'LaunchAgents', 'app.mirvane.desktop.plist')),
      undefined);
  });

test('a copy that breaks off half-way is reported, nothing after it runs, and trying again completes it',
  { timeout: 60_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    // The first two copies (the system folder, then the home folder) write part of the
    // bundle and fail; later ones are whole.
    const count = path.join(box.root, 'ditto-count');
    await writeScript(path.join(box.bin, 'ditto'), [
      `n=$(cat "${count}" 2>/dev/null || echo 0); echo $((n + 1)) > "${count}"`,
      'if [ "$n" -lt 2 ]; then mkdir -p "$2/Contents" && cp "$1/Contents/Info.plist" "$2/Contents/"; exit 1; fi',
      `exec "${standinsSource()}/ditto" "$@"`,
    ].join('\n'));
    const { exe } = await box.layBundle({ site: `${SITE}\n` });
    const wizard = await box.start(exe);
    const [call] = await box.waitForWindows(1);
    const [, portText, token] = WIZARD_ADDRESS.exec(windowAddress(call)) ?? [];
    const port = Number(portText);
    const install = () => request({
      port, method: 'POST', path: `/api/do?t=${token}`,
      body: JSON.stringify({ action: 'install', opts: { autostart: true } }),
    });
    const status = () => request({ port, path: `/api/status?t=${token}` }).then((r) => JSON.parse(r.body));

    await install();
    const failed = await waitFor(async () => { const s = await status(); return s.error && s; },
      { what: 'the install to fail' });
    assert.deepEqual(failed, { step: 's_copy', pct: 20, done: false, error: 'e_copy|' });
    assert.deepEqual(box.calls('xattr'), []);
    assert.equal(await box.readFile(path.join(box.dataDir, 'prefs.json')), undefined);

    await install();
    const done = await waitFor(async () => { const s = await status(); return s.done && s; },
      { what: 'the second install to finish' });
    assert.deepEqual(done, { step: 's_done', pct: 100, done: true, error: '' });
    const installed = path.join(box.applications, 'Mirvane.app', 'Contents', 'MacOS', 'Mirvane');
    assert.deepEqual(await fsp.readFile(installed), await fsp.readFile(exe));
    assert.ok(wizard.running);
  });
